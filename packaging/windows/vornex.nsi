; The Windows setup program. scripts/package.sh defines:
;   APP_NAME, APP_ID, PUBLISHER, VERSION (shown), VERSION4 (a.b.c.d for the version block),
;   PROGRAM (the executable to install), ICON (.ico of the setup program), OUTFILE,
;   SIGN_UNINSTALLER (optional: a command that signs the file given as its one argument).
;
; Installs for the current user by default, without elevation, into
; %LOCALAPPDATA%\Programs\<APP_NAME>; for every user of the machine into
; %ProgramFiles%\<APP_NAME> when chosen on the first page or with /ALLUSERS, which needs an
; elevated setup program. An earlier install is upgraded in place, in its own folder and mode.
; Silent mode: /S. Exit status 2 when the setup stops (web view runtime missing, per-machine
; install without administrator rights).

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define EXE_NAME "vornex.exe"
; The WebView2 Runtime's stable channel, where Microsoft's documentation says an installed
; runtime records its version ("pv").
!define WEBVIEW2_CLIENT_KEY "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${APP_NAME} ${VERSION}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!ifdef SIGN_UNINSTALLER
!uninstfinalize '${SIGN_UNINSTALLER} "%1"'
!endif

Var PerMachine        ; 1: for every user (HKLM, Program Files); 0: the current user
Var Upgrade           ; 1 when an earlier install was found
Var ModeUser
Var ModeMachine

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
Page custom ModePage ModePageLeave
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Pushes 1 when a WebView2 Runtime is installed for the machine or for this user, 0 otherwise.
; Not installed: no key, or a version that is empty or 0.0.0.0.
Function WebViewRuntimeInstalled
    Push $0
    SetRegView 32
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT_KEY}" "pv"
    SetRegView 64
    ${If} $0 == ""
    ${OrIf} $0 == "0.0.0.0"
        ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT_KEY}" "pv"
    ${EndIf}
    ${If} $0 == ""
    ${OrIf} $0 == "0.0.0.0"
        StrCpy $0 0
    ${Else}
        StrCpy $0 1
    ${EndIf}
    Exch $0
FunctionEnd

Function UseMode
    ${If} $PerMachine == 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Function .onInit
    SetRegView 64
    StrCpy $PerMachine 0
    StrCpy $Upgrade 0

    ; First the mode: /ALLUSERS asks for every user; otherwise an earlier install decides, the
    ; user's own first. Only then the folder, from the earlier install of that mode alone: a value
    ; in the user's hive, which any program of the user may write, never steers a per-machine
    ; install.
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/ALLUSERS" $2
    ${IfNot} ${Errors}
        StrCpy $PerMachine 1
    ${Else}
        ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
        ${If} $0 == ""
            ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
            ${If} $0 != ""
                StrCpy $PerMachine 1
            ${EndIf}
        ${EndIf}
    ${EndIf}
    ${If} $PerMachine == 1
        StrCpy $INSTDIR "$PROGRAMFILES64\${APP_NAME}"
        ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${Else}
        ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${EndIf}
    ${If} $0 != ""
        StrCpy $Upgrade 1
        StrCpy $INSTDIR $0
    ${EndIf}

    Call WebViewRuntimeInstalled
    Pop $0
    ${If} $0 == 0
        MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
            "${APP_NAME} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nGet the Evergreen WebView2 Runtime from Microsoft:$\r$\n${WEBVIEW2_DOWNLOAD}$\r$\n$\r$\n${APP_NAME} will not start until the runtime is installed. Install ${APP_NAME} anyway?" \
            /SD IDNO IDYES runtime_checked
        SetErrorLevel 2
        Abort
        runtime_checked:
    ${EndIf}

    ; A fresh interactive install chooses its scope on the first page, which checks again.
    Call CheckRights
FunctionEnd

; A per-machine install writes to Program Files and HKLM: it needs an elevated setup program.
Function CheckRights
    ${If} $PerMachine == 1
        UserInfo::GetAccountType
        Pop $0
        ${If} $0 != "Admin"
            MessageBox MB_OK|MB_ICONSTOP \
                "Installing ${APP_NAME} for every user needs administrator rights: start the setup program with $\"Run as administrator$\"." \
                /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

Function ModePage
    ${If} $Upgrade == 1
        Abort
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "Installation scope" "Choose who can use ${APP_NAME} on this computer."
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateRadioButton} 0 10u 100% 12u "Only for me (no administrator rights needed)"
    Pop $ModeUser
    ${NSD_CreateRadioButton} 0 30u 100% 12u "For everyone who uses this computer (needs administrator rights)"
    Pop $ModeMachine
    ${If} $PerMachine == 1
        ${NSD_Check} $ModeMachine
    ${Else}
        ${NSD_Check} $ModeUser
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function ModePageLeave
    ${NSD_GetState} $ModeMachine $0
    ${If} $0 == ${BST_CHECKED}
        StrCpy $PerMachine 1
        StrCpy $INSTDIR "$PROGRAMFILES64\${APP_NAME}"
        Call CheckRights
    ${Else}
        StrCpy $PerMachine 0
        StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${APP_NAME}"
    ${EndIf}
FunctionEnd

Function SkipOnUpgrade
    ${If} $Upgrade == 1
        Abort
    ${EndIf}
FunctionEnd

Section "Install"
    Call UseMode
    SetOutPath "$INSTDIR"
    File "/oname=${EXE_NAME}" "${PROGRAM}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${EXE_NAME}" "" "$INSTDIR\${EXE_NAME}" 0

    ; The entry of the system's list of installed programs, in the install's own hive.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME},0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
    SetRegView 64
    ; The mode is the one whose entry points at this folder.
    StrCpy $PerMachine 0
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        StrCpy $PerMachine 1
    ${EndIf}
FunctionEnd

Section "Uninstall"
    ${If} $PerMachine == 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
    Delete "$SMPROGRAMS\${APP_NAME}.lnk"
    Delete "$INSTDIR\${EXE_NAME}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
