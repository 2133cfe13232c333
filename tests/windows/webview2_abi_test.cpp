// The hand-written WebView2 declarations against Microsoft's WebView2 reference: each method in
// the vtable slot the reference gives it, each interface exactly as long as the reference says,
// each IID as the reference prints it. A slip in any of them makes the runtime call the wrong
// method, or answer E_NOINTERFACE, with nothing else to show for it.
#include "backends/win32/webview2_abi.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// slot_of reads member function pointers as the Itanium C++ ABI lays them out, which g++ and
// clang use on every target (mingw-w64 included) and MSVC does not.
#if !defined(__GNUC__) || defined(_MSC_VER)
#error "the vtable slot checks need the Itanium C++ ABI's member function pointers (g++ or clang)"
#endif

namespace vornex::webview2 {
namespace {

// The first word of a pointer to a virtual member function is 1 + the byte offset of its vtable
// slot; a non-virtual one holds the (even) function address instead, reported as -1.
template <class Member>
std::ptrdiff_t slot_of(Member member) {
    // A pointer to a data member would also fit the template, but it holds a field offset, not a
    // vtable position; this turns such a mistake into a compile error here instead of a wrong
    // number in a table.
    static_assert(std::is_member_function_pointer_v<Member>);
    // An Itanium member function pointer is two words: the function word, then an adjustment to
    // `this`. The code below reads the first word only, so it depends on this shape; another ABI's
    // one-word pointers would fail here and not be misread. On a 64-bit target this means 16
    // bytes, on a 32-bit one 8.
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "not an Itanium member function pointer");
    std::ptrdiff_t word;
    // Copying the bytes is the way to look inside: a member function pointer can't be cast to an
    // integer, and reading it through another pointer type would break the aliasing rules. Only
    // sizeof word bytes are copied, which leaves the `this` adjustment behind; it says nothing
    // about the slot.
    std::memcpy(&word, &member, sizeof word);
    // -1 can't equal any slot in the tables, which start at 0, so an interface method declared
    // without `virtual` fails its row and doesn't pass by luck. For a virtual member the low bit
    // is set, since slot offsets are multiples of the pointer size and 1 is added.
    if ((word & 1) == 0) return -1;
    // Worked through with 8-byte pointers: QueryInterface is at offset 0, so the word is 1 and the
    // slot (1 - 1) / 8 = 0; Navigate is at offset 40, so the word is 41 and the slot 40 / 8 = 5.
    // With 4-byte pointers Navigate has the word 21, and 20 / 4 is 5 again, so the expected
    // numbers hold for both widths.
    return (word - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// The number of slots in `Interface`'s vtable: a virtual method added by a class derived from it
// lands in the first slot past the end.
template <class Interface>
std::ptrdiff_t vtable_length() {
    // The derived struct is used for its type only; no object of it is made, so it doesn't matter
    // whether the interface's methods have bodies. Deriving from one interface keeps a single
    // vtable, so a new virtual goes straight after the inherited entries.
    struct Extended : Interface {
        // The name must not match a method of the interface: with the same signature it would
        // override that method and take its slot, and the length would come out too small. A
        // virtual destructor in an interface would also show up in the length, since this ABI
        // gives it two vtable entries.
        virtual void past_the_end() {}
    };
    // ICoreWebView2Deferral has the three IUnknown methods at 0 to 2 and Complete at 3. The added
    // method lands at byte offset 32 with 8-byte pointers, slot_of sees 33 and returns 4, which is
    // the length its row below expects. Slots count from 0, so the index of the first free slot is
    // also the number of slots.
    return slot_of(&Extended::past_the_end);
}

// One row per method. The expected slot comes from the reference and the actual one from the
// declaration as this compiler laid it out, so neither may be produced from the other: a row whose
// expected number was copied from a test run would check nothing.
struct MethodSlot {
    // SLOT_ROW makes it from the same names whose address it takes, so the label can't drift from
    // the method. The part before "::" is also data: the length test counts rows by it. It points
    // into a string literal, which lives as long as the program.
    std::string_view method;  // "Interface::Method"
    std::ptrdiff_t expected;
    // -1 if the method isn't virtual, as slot_of reports it.
    std::ptrdiff_t actual;
};

// Slots are numbered as Microsoft's reference tables number them: 0-based vtable indices with
// IUnknown's QueryInterface, AddRef and Release at 0, 1 and 2. So the first own method of an
// interface that derives from IUnknown is at 3, and an extension's first method follows the last
// slot of the interface it extends. Expected slots are transcribed from those tables.
// clang-format off
#define SLOT_ROW(interface_name, method, slot) \
    MethodSlot{#interface_name "::" #method, slot, slot_of(&interface_name::method)}
// clang-format on

const std::vector<MethodSlot>& method_slots() {
    using QueryInterfaceMember = HRESULT (STDMETHODCALLTYPE IUnknown::*)(REFIID, void**);  // not the template
    // Built on the first call and kept, so the length test can walk it once per interface without
    // building it again. &Interface::method also accepts an inherited method: a row
    // (ICoreWebView2_2, Navigate, 5) would compile and find slot 5, but the length test would then
    // count eight rows for an interface with seven slots of its own. A row therefore has to name
    // the interface that declares the method. QueryInterface is written out because the cast is
    // needed to pick one overload.
    static const std::vector<MethodSlot> table = {
        {"IUnknown::QueryInterface", 0, slot_of(static_cast<QueryInterfaceMember>(&IUnknown::QueryInterface))},
        SLOT_ROW(IUnknown, AddRef, 1),
        SLOT_ROW(IUnknown, Release, 2),
        SLOT_ROW(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2ExecuteScriptCompletedHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2WebMessageReceivedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2WebResourceRequestedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2NavigationStartingEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2NavigationCompletedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2ContentLoadingEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2ProcessFailedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2DocumentTitleChangedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2NewBrowserVersionAvailableEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2ZoomFactorChangedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2MoveFocusRequestedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2FocusChangedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2Environment, CreateCoreWebView2Controller, 3),
        SLOT_ROW(ICoreWebView2Environment, CreateWebResourceResponse, 4),
        SLOT_ROW(ICoreWebView2Environment, get_BrowserVersionString, 5),
        SLOT_ROW(ICoreWebView2Environment, add_NewBrowserVersionAvailable, 6),
        SLOT_ROW(ICoreWebView2Environment, remove_NewBrowserVersionAvailable, 7),
        SLOT_ROW(ICoreWebView2EnvironmentOptions, get_AdditionalBrowserArguments, 3),
        SLOT_ROW(ICoreWebView2EnvironmentOptions, put_AdditionalBrowserArguments, 4),
        SLOT_ROW(ICoreWebView2EnvironmentOptions, get_Language, 5),
        SLOT_ROW(ICoreWebView2EnvironmentOptions, put_Language, 6),
        SLOT_ROW(ICoreWebView2EnvironmentOptions, get_TargetCompatibleBrowserVersion, 7),
        SLOT_ROW(ICoreWebView2EnvironmentOptions, put_TargetCompatibleBrowserVersion, 8),
        SLOT_ROW(ICoreWebView2EnvironmentOptions, get_AllowSingleSignOnUsingOSPrimaryAccount, 9),
        SLOT_ROW(ICoreWebView2EnvironmentOptions, put_AllowSingleSignOnUsingOSPrimaryAccount, 10),
        SLOT_ROW(ICoreWebView2EnvironmentOptions2, get_ExclusiveUserDataFolderAccess, 3),
        SLOT_ROW(ICoreWebView2EnvironmentOptions2, put_ExclusiveUserDataFolderAccess, 4),
        SLOT_ROW(ICoreWebView2EnvironmentOptions3, get_IsCustomCrashReportingEnabled, 3),
        SLOT_ROW(ICoreWebView2EnvironmentOptions3, put_IsCustomCrashReportingEnabled, 4),
        SLOT_ROW(ICoreWebView2EnvironmentOptions4, GetCustomSchemeRegistrations, 3),
        SLOT_ROW(ICoreWebView2EnvironmentOptions4, SetCustomSchemeRegistrations, 4),
        SLOT_ROW(ICoreWebView2EnvironmentOptions5, get_EnableTrackingPrevention, 3),
        SLOT_ROW(ICoreWebView2EnvironmentOptions5, put_EnableTrackingPrevention, 4),
        SLOT_ROW(ICoreWebView2EnvironmentOptions6, get_AreBrowserExtensionsEnabled, 3),
        SLOT_ROW(ICoreWebView2EnvironmentOptions6, put_AreBrowserExtensionsEnabled, 4),
        SLOT_ROW(ICoreWebView2EnvironmentOptions7, get_ChannelSearchKind, 3),
        SLOT_ROW(ICoreWebView2EnvironmentOptions7, put_ChannelSearchKind, 4),
        SLOT_ROW(ICoreWebView2EnvironmentOptions7, get_ReleaseChannels, 5),
        SLOT_ROW(ICoreWebView2EnvironmentOptions7, put_ReleaseChannels, 6),
        SLOT_ROW(ICoreWebView2EnvironmentOptions8, get_ScrollBarStyle, 3),
        SLOT_ROW(ICoreWebView2EnvironmentOptions8, put_ScrollBarStyle, 4),
        SLOT_ROW(ICoreWebView2CustomSchemeRegistration, get_SchemeName, 3),
        SLOT_ROW(ICoreWebView2CustomSchemeRegistration, get_TreatAsSecure, 4),
        SLOT_ROW(ICoreWebView2CustomSchemeRegistration, put_TreatAsSecure, 5),
        SLOT_ROW(ICoreWebView2CustomSchemeRegistration, GetAllowedOrigins, 6),
        SLOT_ROW(ICoreWebView2CustomSchemeRegistration, SetAllowedOrigins, 7),
        SLOT_ROW(ICoreWebView2CustomSchemeRegistration, get_HasAuthorityComponent, 8),
        SLOT_ROW(ICoreWebView2CustomSchemeRegistration, put_HasAuthorityComponent, 9),
        SLOT_ROW(ICoreWebView2Controller, get_IsVisible, 3),
        SLOT_ROW(ICoreWebView2Controller, put_IsVisible, 4),
        SLOT_ROW(ICoreWebView2Controller, get_Bounds, 5),
        SLOT_ROW(ICoreWebView2Controller, put_Bounds, 6),
        SLOT_ROW(ICoreWebView2Controller, get_ZoomFactor, 7),
        SLOT_ROW(ICoreWebView2Controller, put_ZoomFactor, 8),
        SLOT_ROW(ICoreWebView2Controller, add_ZoomFactorChanged, 9),
        SLOT_ROW(ICoreWebView2Controller, remove_ZoomFactorChanged, 10),
        SLOT_ROW(ICoreWebView2Controller, SetBoundsAndZoomFactor, 11),
        SLOT_ROW(ICoreWebView2Controller, MoveFocus, 12),
        SLOT_ROW(ICoreWebView2Controller, add_MoveFocusRequested, 13),
        SLOT_ROW(ICoreWebView2Controller, remove_MoveFocusRequested, 14),
        SLOT_ROW(ICoreWebView2Controller, add_GotFocus, 15),
        SLOT_ROW(ICoreWebView2Controller, remove_GotFocus, 16),
        SLOT_ROW(ICoreWebView2Controller, add_LostFocus, 17),
        SLOT_ROW(ICoreWebView2Controller, remove_LostFocus, 18),
        SLOT_ROW(ICoreWebView2Controller, add_AcceleratorKeyPressed, 19),
        SLOT_ROW(ICoreWebView2Controller, remove_AcceleratorKeyPressed, 20),
        SLOT_ROW(ICoreWebView2Controller, get_ParentWindow, 21),
        SLOT_ROW(ICoreWebView2Controller, put_ParentWindow, 22),
        SLOT_ROW(ICoreWebView2Controller, NotifyParentWindowPositionChanged, 23),
        SLOT_ROW(ICoreWebView2Controller, Close, 24),
        SLOT_ROW(ICoreWebView2Controller, get_CoreWebView2, 25),
        SLOT_ROW(ICoreWebView2Controller2, get_DefaultBackgroundColor, 26),
        SLOT_ROW(ICoreWebView2Controller2, put_DefaultBackgroundColor, 27),
        SLOT_ROW(ICoreWebView2Controller3, get_RasterizationScale, 28),
        SLOT_ROW(ICoreWebView2Controller3, put_RasterizationScale, 29),
        SLOT_ROW(ICoreWebView2Controller3, get_ShouldDetectMonitorScaleChanges, 30),
        SLOT_ROW(ICoreWebView2Controller3, put_ShouldDetectMonitorScaleChanges, 31),
        SLOT_ROW(ICoreWebView2Controller3, add_RasterizationScaleChanged, 32),
        SLOT_ROW(ICoreWebView2Controller3, remove_RasterizationScaleChanged, 33),
        SLOT_ROW(ICoreWebView2Controller3, get_BoundsMode, 34),
        SLOT_ROW(ICoreWebView2Controller3, put_BoundsMode, 35),
        SLOT_ROW(ICoreWebView2Controller4, get_AllowExternalDrop, 36),
        SLOT_ROW(ICoreWebView2Controller4, put_AllowExternalDrop, 37),
        SLOT_ROW(ICoreWebView2, get_Settings, 3),
        SLOT_ROW(ICoreWebView2, get_Source, 4),
        SLOT_ROW(ICoreWebView2, Navigate, 5),
        SLOT_ROW(ICoreWebView2, NavigateToString, 6),
        SLOT_ROW(ICoreWebView2, add_NavigationStarting, 7),
        SLOT_ROW(ICoreWebView2, remove_NavigationStarting, 8),
        SLOT_ROW(ICoreWebView2, add_ContentLoading, 9),
        SLOT_ROW(ICoreWebView2, remove_ContentLoading, 10),
        SLOT_ROW(ICoreWebView2, add_SourceChanged, 11),
        SLOT_ROW(ICoreWebView2, remove_SourceChanged, 12),
        SLOT_ROW(ICoreWebView2, add_HistoryChanged, 13),
        SLOT_ROW(ICoreWebView2, remove_HistoryChanged, 14),
        SLOT_ROW(ICoreWebView2, add_NavigationCompleted, 15),
        SLOT_ROW(ICoreWebView2, remove_NavigationCompleted, 16),
        SLOT_ROW(ICoreWebView2, add_FrameNavigationStarting, 17),
        SLOT_ROW(ICoreWebView2, remove_FrameNavigationStarting, 18),
        SLOT_ROW(ICoreWebView2, add_FrameNavigationCompleted, 19),
        SLOT_ROW(ICoreWebView2, remove_FrameNavigationCompleted, 20),
        SLOT_ROW(ICoreWebView2, add_ScriptDialogOpening, 21),
        SLOT_ROW(ICoreWebView2, remove_ScriptDialogOpening, 22),
        SLOT_ROW(ICoreWebView2, add_PermissionRequested, 23),
        SLOT_ROW(ICoreWebView2, remove_PermissionRequested, 24),
        SLOT_ROW(ICoreWebView2, add_ProcessFailed, 25),
        SLOT_ROW(ICoreWebView2, remove_ProcessFailed, 26),
        SLOT_ROW(ICoreWebView2, AddScriptToExecuteOnDocumentCreated, 27),
        SLOT_ROW(ICoreWebView2, RemoveScriptToExecuteOnDocumentCreated, 28),
        SLOT_ROW(ICoreWebView2, ExecuteScript, 29),
        SLOT_ROW(ICoreWebView2, CapturePreview, 30),
        SLOT_ROW(ICoreWebView2, Reload, 31),
        SLOT_ROW(ICoreWebView2, PostWebMessageAsJson, 32),
        SLOT_ROW(ICoreWebView2, PostWebMessageAsString, 33),
        SLOT_ROW(ICoreWebView2, add_WebMessageReceived, 34),
        SLOT_ROW(ICoreWebView2, remove_WebMessageReceived, 35),
        SLOT_ROW(ICoreWebView2, CallDevToolsProtocolMethod, 36),
        SLOT_ROW(ICoreWebView2, get_BrowserProcessId, 37),
        SLOT_ROW(ICoreWebView2, get_CanGoBack, 38),
        SLOT_ROW(ICoreWebView2, get_CanGoForward, 39),
        SLOT_ROW(ICoreWebView2, GoBack, 40),
        SLOT_ROW(ICoreWebView2, GoForward, 41),
        SLOT_ROW(ICoreWebView2, GetDevToolsProtocolEventReceiver, 42),
        SLOT_ROW(ICoreWebView2, Stop, 43),
        SLOT_ROW(ICoreWebView2, add_NewWindowRequested, 44),
        SLOT_ROW(ICoreWebView2, remove_NewWindowRequested, 45),
        SLOT_ROW(ICoreWebView2, add_DocumentTitleChanged, 46),
        SLOT_ROW(ICoreWebView2, remove_DocumentTitleChanged, 47),
        SLOT_ROW(ICoreWebView2, get_DocumentTitle, 48),
        SLOT_ROW(ICoreWebView2, AddHostObjectToScript, 49),
        SLOT_ROW(ICoreWebView2, RemoveHostObjectFromScript, 50),
        SLOT_ROW(ICoreWebView2, OpenDevToolsWindow, 51),
        SLOT_ROW(ICoreWebView2, add_ContainsFullScreenElementChanged, 52),
        SLOT_ROW(ICoreWebView2, remove_ContainsFullScreenElementChanged, 53),
        SLOT_ROW(ICoreWebView2, get_ContainsFullScreenElement, 54),
        SLOT_ROW(ICoreWebView2, add_WebResourceRequested, 55),
        SLOT_ROW(ICoreWebView2, remove_WebResourceRequested, 56),
        SLOT_ROW(ICoreWebView2, AddWebResourceRequestedFilter, 57),
        SLOT_ROW(ICoreWebView2, RemoveWebResourceRequestedFilter, 58),
        SLOT_ROW(ICoreWebView2, add_WindowCloseRequested, 59),
        SLOT_ROW(ICoreWebView2, remove_WindowCloseRequested, 60),
        SLOT_ROW(ICoreWebView2_2, add_WebResourceResponseReceived, 61),
        SLOT_ROW(ICoreWebView2_2, remove_WebResourceResponseReceived, 62),
        SLOT_ROW(ICoreWebView2_2, NavigateWithWebResourceRequest, 63),
        SLOT_ROW(ICoreWebView2_2, add_DOMContentLoaded, 64),
        SLOT_ROW(ICoreWebView2_2, remove_DOMContentLoaded, 65),
        SLOT_ROW(ICoreWebView2_2, get_CookieManager, 66),
        SLOT_ROW(ICoreWebView2_2, get_Environment, 67),
        SLOT_ROW(ICoreWebView2_3, TrySuspend, 68),
        SLOT_ROW(ICoreWebView2_3, Resume, 69),
        SLOT_ROW(ICoreWebView2_3, get_IsSuspended, 70),
        SLOT_ROW(ICoreWebView2_3, SetVirtualHostNameToFolderMapping, 71),
        SLOT_ROW(ICoreWebView2_3, ClearVirtualHostNameToFolderMapping, 72),
        SLOT_ROW(ICoreWebView2_4, add_FrameCreated, 73),
        SLOT_ROW(ICoreWebView2_4, remove_FrameCreated, 74),
        SLOT_ROW(ICoreWebView2DownloadStartingEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2_4, add_DownloadStarting, 75),
        SLOT_ROW(ICoreWebView2_4, remove_DownloadStarting, 76),
        SLOT_ROW(ICoreWebView2_5, add_ClientCertificateRequested, 77),
        SLOT_ROW(ICoreWebView2_5, remove_ClientCertificateRequested, 78),
        SLOT_ROW(ICoreWebView2_6, OpenTaskManagerWindow, 79),
        SLOT_ROW(ICoreWebView2_7, PrintToPdf, 80),
        SLOT_ROW(ICoreWebView2_8, add_IsMutedChanged, 81),
        SLOT_ROW(ICoreWebView2_8, remove_IsMutedChanged, 82),
        SLOT_ROW(ICoreWebView2_8, get_IsMuted, 83),
        SLOT_ROW(ICoreWebView2_8, put_IsMuted, 84),
        SLOT_ROW(ICoreWebView2_8, add_IsDocumentPlayingAudioChanged, 85),
        SLOT_ROW(ICoreWebView2_8, remove_IsDocumentPlayingAudioChanged, 86),
        SLOT_ROW(ICoreWebView2_8, get_IsDocumentPlayingAudio, 87),
        SLOT_ROW(ICoreWebView2_9, add_IsDefaultDownloadDialogOpenChanged, 88),
        SLOT_ROW(ICoreWebView2_9, remove_IsDefaultDownloadDialogOpenChanged, 89),
        SLOT_ROW(ICoreWebView2_9, get_IsDefaultDownloadDialogOpen, 90),
        SLOT_ROW(ICoreWebView2_9, OpenDefaultDownloadDialog, 91),
        SLOT_ROW(ICoreWebView2_9, CloseDefaultDownloadDialog, 92),
        SLOT_ROW(ICoreWebView2_9, get_DefaultDownloadDialogCornerAlignment, 93),
        SLOT_ROW(ICoreWebView2_9, put_DefaultDownloadDialogCornerAlignment, 94),
        SLOT_ROW(ICoreWebView2_9, get_DefaultDownloadDialogMargin, 95),
        SLOT_ROW(ICoreWebView2_9, put_DefaultDownloadDialogMargin, 96),
        SLOT_ROW(ICoreWebView2_10, add_BasicAuthenticationRequested, 97),
        SLOT_ROW(ICoreWebView2_10, remove_BasicAuthenticationRequested, 98),
        SLOT_ROW(ICoreWebView2_11, CallDevToolsProtocolMethodForSession, 99),
        SLOT_ROW(ICoreWebView2_11, add_ContextMenuRequested, 100),
        SLOT_ROW(ICoreWebView2_11, remove_ContextMenuRequested, 101),
        SLOT_ROW(ICoreWebView2_12, add_StatusBarTextChanged, 102),
        SLOT_ROW(ICoreWebView2_12, remove_StatusBarTextChanged, 103),
        SLOT_ROW(ICoreWebView2_12, get_StatusBarText, 104),
        SLOT_ROW(ICoreWebView2_13, get_Profile, 105),
        SLOT_ROW(ICoreWebView2_14, add_ServerCertificateErrorDetected, 106),
        SLOT_ROW(ICoreWebView2_14, remove_ServerCertificateErrorDetected, 107),
        SLOT_ROW(ICoreWebView2_14, ClearServerCertificateErrorActions, 108),
        SLOT_ROW(ICoreWebView2_15, add_FaviconChanged, 109),
        SLOT_ROW(ICoreWebView2_15, remove_FaviconChanged, 110),
        SLOT_ROW(ICoreWebView2_15, get_FaviconUri, 111),
        SLOT_ROW(ICoreWebView2_15, GetFavicon, 112),
        SLOT_ROW(ICoreWebView2_16, Print, 113),
        SLOT_ROW(ICoreWebView2_16, ShowPrintUI, 114),
        SLOT_ROW(ICoreWebView2_16, PrintToPdfStream, 115),
        SLOT_ROW(ICoreWebView2_17, PostSharedBufferToScript, 116),
        SLOT_ROW(ICoreWebView2_18, add_LaunchingExternalUriScheme, 117),
        SLOT_ROW(ICoreWebView2_18, remove_LaunchingExternalUriScheme, 118),
        SLOT_ROW(ICoreWebView2_19, get_MemoryUsageTargetLevel, 119),
        SLOT_ROW(ICoreWebView2_19, put_MemoryUsageTargetLevel, 120),
        SLOT_ROW(ICoreWebView2_20, get_FrameId, 121),
        SLOT_ROW(ICoreWebView2_21, ExecuteScriptWithResult, 122),
        SLOT_ROW(ICoreWebView2_22, AddWebResourceRequestedFilterWithRequestSourceKinds, 123),
        SLOT_ROW(ICoreWebView2_22, RemoveWebResourceRequestedFilterWithRequestSourceKinds, 124),
        SLOT_ROW(ICoreWebView2Settings, get_IsScriptEnabled, 3),
        SLOT_ROW(ICoreWebView2Settings, put_IsScriptEnabled, 4),
        SLOT_ROW(ICoreWebView2Settings, get_IsWebMessageEnabled, 5),
        SLOT_ROW(ICoreWebView2Settings, put_IsWebMessageEnabled, 6),
        SLOT_ROW(ICoreWebView2Settings, get_AreDefaultScriptDialogsEnabled, 7),
        SLOT_ROW(ICoreWebView2Settings, put_AreDefaultScriptDialogsEnabled, 8),
        SLOT_ROW(ICoreWebView2Settings, get_IsStatusBarEnabled, 9),
        SLOT_ROW(ICoreWebView2Settings, put_IsStatusBarEnabled, 10),
        SLOT_ROW(ICoreWebView2Settings, get_AreDevToolsEnabled, 11),
        SLOT_ROW(ICoreWebView2Settings, put_AreDevToolsEnabled, 12),
        SLOT_ROW(ICoreWebView2Settings, get_AreDefaultContextMenusEnabled, 13),
        SLOT_ROW(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled, 14),
        SLOT_ROW(ICoreWebView2Settings, get_AreHostObjectsAllowed, 15),
        SLOT_ROW(ICoreWebView2Settings, put_AreHostObjectsAllowed, 16),
        SLOT_ROW(ICoreWebView2Settings, get_IsZoomControlEnabled, 17),
        SLOT_ROW(ICoreWebView2Settings, put_IsZoomControlEnabled, 18),
        SLOT_ROW(ICoreWebView2Settings, get_IsBuiltInErrorPageEnabled, 19),
        SLOT_ROW(ICoreWebView2Settings, put_IsBuiltInErrorPageEnabled, 20),
        SLOT_ROW(ICoreWebView2Settings2, get_UserAgent, 21),
        SLOT_ROW(ICoreWebView2Settings2, put_UserAgent, 22),
        SLOT_ROW(ICoreWebView2Settings3, get_AreBrowserAcceleratorKeysEnabled, 23),
        SLOT_ROW(ICoreWebView2Settings3, put_AreBrowserAcceleratorKeysEnabled, 24),
        SLOT_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs, get_KeyEventKind, 3),
        SLOT_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs, get_VirtualKey, 4),
        SLOT_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs, get_KeyEventLParam, 5),
        SLOT_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs, get_PhysicalKeyStatus, 6),
        SLOT_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs, get_Handled, 7),
        SLOT_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs, put_Handled, 8),
        SLOT_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs2, get_IsBrowserAcceleratorKeyEnabled, 9),
        SLOT_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs2, put_IsBrowserAcceleratorKeyEnabled, 10),
        SLOT_ROW(ICoreWebView2AcceleratorKeyPressedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2WebResourceRequestedEventArgs, get_Request, 3),
        SLOT_ROW(ICoreWebView2WebResourceRequestedEventArgs, get_Response, 4),
        SLOT_ROW(ICoreWebView2WebResourceRequestedEventArgs, put_Response, 5),
        SLOT_ROW(ICoreWebView2WebResourceRequestedEventArgs, GetDeferral, 6),
        SLOT_ROW(ICoreWebView2WebResourceRequestedEventArgs, get_ResourceContext, 7),
        SLOT_ROW(ICoreWebView2WebResourceRequestedEventArgs2, get_RequestedSourceKind, 8),
        SLOT_ROW(ICoreWebView2WebResourceRequest, get_Uri, 3),
        SLOT_ROW(ICoreWebView2WebResourceRequest, put_Uri, 4),
        SLOT_ROW(ICoreWebView2WebResourceRequest, get_Method, 5),
        SLOT_ROW(ICoreWebView2WebResourceRequest, put_Method, 6),
        SLOT_ROW(ICoreWebView2WebResourceRequest, get_Content, 7),
        SLOT_ROW(ICoreWebView2WebResourceRequest, put_Content, 8),
        SLOT_ROW(ICoreWebView2WebResourceRequest, get_Headers, 9),
        SLOT_ROW(ICoreWebView2HttpRequestHeaders, GetHeader, 3),
        SLOT_ROW(ICoreWebView2HttpRequestHeaders, GetHeaders, 4),
        SLOT_ROW(ICoreWebView2HttpRequestHeaders, Contains, 5),
        SLOT_ROW(ICoreWebView2HttpRequestHeaders, SetHeader, 6),
        SLOT_ROW(ICoreWebView2HttpRequestHeaders, RemoveHeader, 7),
        SLOT_ROW(ICoreWebView2HttpRequestHeaders, GetIterator, 8),
        SLOT_ROW(ICoreWebView2HttpHeadersCollectionIterator, GetCurrentHeader, 3),
        SLOT_ROW(ICoreWebView2HttpHeadersCollectionIterator, get_HasCurrentHeader, 4),
        SLOT_ROW(ICoreWebView2HttpHeadersCollectionIterator, MoveNext, 5),
        SLOT_ROW(ICoreWebView2WebResourceResponse, get_Content, 3),
        SLOT_ROW(ICoreWebView2WebResourceResponse, put_Content, 4),
        SLOT_ROW(ICoreWebView2WebResourceResponse, get_Headers, 5),
        SLOT_ROW(ICoreWebView2WebResourceResponse, get_StatusCode, 6),
        SLOT_ROW(ICoreWebView2WebResourceResponse, put_StatusCode, 7),
        SLOT_ROW(ICoreWebView2WebResourceResponse, get_ReasonPhrase, 8),
        SLOT_ROW(ICoreWebView2WebResourceResponse, put_ReasonPhrase, 9),
        SLOT_ROW(ICoreWebView2HttpResponseHeaders, AppendHeader, 3),
        SLOT_ROW(ICoreWebView2HttpResponseHeaders, Contains, 4),
        SLOT_ROW(ICoreWebView2HttpResponseHeaders, GetHeader, 5),
        SLOT_ROW(ICoreWebView2HttpResponseHeaders, GetHeaders, 6),
        SLOT_ROW(ICoreWebView2HttpResponseHeaders, GetIterator, 7),
        SLOT_ROW(ICoreWebView2Deferral, Complete, 3),
        SLOT_ROW(ICoreWebView2WebMessageReceivedEventArgs, get_Source, 3),
        SLOT_ROW(ICoreWebView2WebMessageReceivedEventArgs, get_WebMessageAsJson, 4),
        SLOT_ROW(ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString, 5),
        SLOT_ROW(ICoreWebView2WebMessageReceivedEventArgs2, get_AdditionalObjects, 6),
        SLOT_ROW(ICoreWebView2NavigationStartingEventArgs, get_Uri, 3),
        SLOT_ROW(ICoreWebView2NavigationStartingEventArgs, get_IsUserInitiated, 4),
        SLOT_ROW(ICoreWebView2NavigationStartingEventArgs, get_IsRedirected, 5),
        SLOT_ROW(ICoreWebView2NavigationStartingEventArgs, get_RequestHeaders, 6),
        SLOT_ROW(ICoreWebView2NavigationStartingEventArgs, get_Cancel, 7),
        SLOT_ROW(ICoreWebView2NavigationStartingEventArgs, put_Cancel, 8),
        SLOT_ROW(ICoreWebView2NavigationStartingEventArgs, get_NavigationId, 9),
        SLOT_ROW(ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess, 3),
        SLOT_ROW(ICoreWebView2NavigationCompletedEventArgs, get_WebErrorStatus, 4),
        SLOT_ROW(ICoreWebView2NavigationCompletedEventArgs, get_NavigationId, 5),
        SLOT_ROW(ICoreWebView2NavigationCompletedEventArgs2, get_HttpStatusCode, 6),
        SLOT_ROW(ICoreWebView2ContentLoadingEventArgs, get_IsErrorPage, 3),
        SLOT_ROW(ICoreWebView2ContentLoadingEventArgs, get_NavigationId, 4),
        SLOT_ROW(ICoreWebView2ProcessFailedEventArgs, get_ProcessFailedKind, 3),
        SLOT_ROW(ICoreWebView2MoveFocusRequestedEventArgs, get_Reason, 3),
        SLOT_ROW(ICoreWebView2MoveFocusRequestedEventArgs, get_Handled, 4),
        SLOT_ROW(ICoreWebView2MoveFocusRequestedEventArgs, put_Handled, 5),
        SLOT_ROW(ICoreWebView2DownloadStartingEventArgs, get_DownloadOperation, 3),
        SLOT_ROW(ICoreWebView2DownloadStartingEventArgs, get_Cancel, 4),
        SLOT_ROW(ICoreWebView2DownloadStartingEventArgs, put_Cancel, 5),
        SLOT_ROW(ICoreWebView2DownloadStartingEventArgs, get_ResultFilePath, 6),
        SLOT_ROW(ICoreWebView2DownloadStartingEventArgs, put_ResultFilePath, 7),
        SLOT_ROW(ICoreWebView2DownloadStartingEventArgs, get_Handled, 8),
        SLOT_ROW(ICoreWebView2DownloadStartingEventArgs, put_Handled, 9),
        SLOT_ROW(ICoreWebView2DownloadStartingEventArgs, GetDeferral, 10),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs, get_Uri, 3),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs, get_PermissionKind, 4),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs, get_IsUserInitiated, 5),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs, get_State, 6),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs, put_State, 7),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs, GetDeferral, 8),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs2, get_Handled, 9),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs2, put_Handled, 10),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs3, get_SavesInProfile, 11),
        SLOT_ROW(ICoreWebView2PermissionRequestedEventArgs3, put_SavesInProfile, 12),
        // Sign-in popups and context menus.
        SLOT_ROW(ICoreWebView2WindowCloseRequestedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2ContextMenuItemCollection, get_Count, 3),
        SLOT_ROW(ICoreWebView2ContextMenuItemCollection, GetValueAtIndex, 4),
        SLOT_ROW(ICoreWebView2ContextMenuItemCollection, RemoveValueAtIndex, 5),
        SLOT_ROW(ICoreWebView2ContextMenuItemCollection, InsertValueAtIndex, 6),
        SLOT_ROW(ICoreWebView2CustomItemSelectedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2ContextMenuRequestedEventHandler, Invoke, 3),
        SLOT_ROW(ICoreWebView2ContextMenuItem, get_Name, 3),
        SLOT_ROW(ICoreWebView2ContextMenuItem, get_Label, 4),
        SLOT_ROW(ICoreWebView2ContextMenuItem, get_CommandId, 5),
        SLOT_ROW(ICoreWebView2ContextMenuItem, get_ShortcutKeyDescription, 6),
        SLOT_ROW(ICoreWebView2ContextMenuItem, get_Icon, 7),
        SLOT_ROW(ICoreWebView2ContextMenuItem, get_Kind, 8),
        SLOT_ROW(ICoreWebView2ContextMenuItem, put_IsEnabled, 9),
        SLOT_ROW(ICoreWebView2ContextMenuItem, get_IsEnabled, 10),
        SLOT_ROW(ICoreWebView2ContextMenuItem, put_IsChecked, 11),
        SLOT_ROW(ICoreWebView2ContextMenuItem, get_IsChecked, 12),
        SLOT_ROW(ICoreWebView2ContextMenuItem, get_Children, 13),
        SLOT_ROW(ICoreWebView2ContextMenuItem, add_CustomItemSelected, 14),
        SLOT_ROW(ICoreWebView2ContextMenuItem, remove_CustomItemSelected, 15),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_Kind, 3),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_IsEditable, 4),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_IsRequestedForMainFrame, 5),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_PageUri, 6),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_FrameUri, 7),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_HasLinkUri, 8),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_LinkUri, 9),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_HasLinkText, 10),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_LinkText, 11),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_HasSourceUri, 12),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_SourceUri, 13),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_HasSelection, 14),
        SLOT_ROW(ICoreWebView2ContextMenuTarget, get_SelectionText, 15),
        SLOT_ROW(ICoreWebView2ContextMenuRequestedEventArgs, get_MenuItems, 3),
        SLOT_ROW(ICoreWebView2ContextMenuRequestedEventArgs, get_ContextMenuTarget, 4),
        SLOT_ROW(ICoreWebView2ContextMenuRequestedEventArgs, get_Location, 5),
        SLOT_ROW(ICoreWebView2ContextMenuRequestedEventArgs, put_SelectedCommandId, 6),
        SLOT_ROW(ICoreWebView2ContextMenuRequestedEventArgs, get_SelectedCommandId, 7),
        SLOT_ROW(ICoreWebView2ContextMenuRequestedEventArgs, put_Handled, 8),
        SLOT_ROW(ICoreWebView2ContextMenuRequestedEventArgs, get_Handled, 9),
        SLOT_ROW(ICoreWebView2ContextMenuRequestedEventArgs, GetDeferral, 10),
        // The environment's extensions: context-menu items, controllers with options.
        SLOT_ROW(ICoreWebView2Environment2, CreateWebResourceRequest, 8),
        SLOT_ROW(ICoreWebView2Environment3, CreateCoreWebView2CompositionController, 9),
        SLOT_ROW(ICoreWebView2Environment3, CreateCoreWebView2PointerInfo, 10),
        SLOT_ROW(ICoreWebView2Environment4, GetAutomationProviderForWindow, 11),
        SLOT_ROW(ICoreWebView2Environment5, add_BrowserProcessExited, 12),
        SLOT_ROW(ICoreWebView2Environment5, remove_BrowserProcessExited, 13),
        SLOT_ROW(ICoreWebView2Environment6, CreatePrintSettings, 14),
        SLOT_ROW(ICoreWebView2Environment7, get_UserDataFolder, 15),
        SLOT_ROW(ICoreWebView2Environment8, add_ProcessInfosChanged, 16),
        SLOT_ROW(ICoreWebView2Environment8, remove_ProcessInfosChanged, 17),
        SLOT_ROW(ICoreWebView2Environment8, GetProcessInfos, 18),
        SLOT_ROW(ICoreWebView2Environment9, CreateContextMenuItem, 19),
        SLOT_ROW(ICoreWebView2Environment10, CreateCoreWebView2ControllerOptions, 20),
        SLOT_ROW(ICoreWebView2Environment10, CreateCoreWebView2ControllerWithOptions, 21),
        SLOT_ROW(ICoreWebView2Environment10, CreateCoreWebView2CompositionControllerWithOptions, 22),
        SLOT_ROW(ICoreWebView2ControllerOptions, get_ProfileName, 3),
        SLOT_ROW(ICoreWebView2ControllerOptions, put_ProfileName, 4),
        SLOT_ROW(ICoreWebView2ControllerOptions, get_IsInPrivateModeEnabled, 5),
        SLOT_ROW(ICoreWebView2ControllerOptions, put_IsInPrivateModeEnabled, 6),
    };
    // Returned by reference, so both tests read the same rows and no call copies the table.
    return table;
}

#undef SLOT_ROW

// A COM call carries no method name, only an index into the vtable. If get_Source were left out of
// ICoreWebView2, Navigate would move from slot 5 to 4, and a call to it would run the runtime's
// get_Source with Navigate's argument. The compiler can't notice, because it sees only one side of
// the call.
TEST(WebView2AbiSlots, EveryMethodSitsInItsReferenceSlot) {
    // EXPECT and not ASSERT, so one run shows every wrong row. A method left out or added early
    // moves the later ones by one, in the interface itself and in those that extend it; the
    // mistake is then at the lowest failing slot. Two swapped methods with the same signature
    // still compile, and show up as two failing rows.
    for (const auto& row : method_slots()) EXPECT_EQ(row.actual, row.expected) << row.method;
}

// One row per interface, with two views of it: the length and the size describe the vtable and the
// object as compiled, while the first own slot together with the length says how many rows the
// method table must hold for it.
struct VtableLength {
    // The interface's name as the macro's argument spells it, with no "::"; the loop adds that
    // before it searches the method table.
    std::string_view interface_name;
    // The length of the interface it extends: 3 for one that derives straight from IUnknown, 61
    // for ICoreWebView2_2, because ICoreWebView2 fills slots 0 to 60. Only the count of own
    // methods depends on it, since inherited methods are listed under the interface that declares
    // them.
    std::ptrdiff_t first_own_slot;
    std::ptrdiff_t expected;  // all slots, inherited ones included
    // Measured by vtable_length from the declaration, inherited slots included, so it compares
    // directly with the expected length.
    std::ptrdiff_t actual;
    // A data member declared by mistake would show here: with 8-byte pointers, one int makes the
    // size 16 and not 8.
    std::size_t size;  // a COM interface is one vtable pointer and nothing else
};

// clang-format off
#define VTABLE_ROW(interface_name, first_own_slot, length) \
    VtableLength{#interface_name, first_own_slot, length, vtable_length<interface_name>(), sizeof(interface_name)}
// clang-format on

// An extra method at the end of an interface, or a missing one, shifts no earlier slot; the length
// catches it. Each interface's own slots must also all be in the method table above.
TEST(WebView2AbiSlots, EveryInterfaceIsAsLongAsTheReferenceSaysAndFullyChecked) {
    // Versions that extend each other form a chain in which each row starts at the length of the
    // one before: Controller has 26 slots, Controller2 runs from 26 to 28, Controller3 from 28 to
    // 36, Controller4 from 36 to 38. ICoreWebView2 to ICoreWebView2_22 and Environment to
    // Environment10 follow the same pattern. EnvironmentOptions2 to EnvironmentOptions8 don't:
    // each has only IUnknown's slots before its own, so each starts at 3. A new version needs a
    // row here, its methods in the table above and its IID in the table below.
    const VtableLength interfaces[] = {
        VTABLE_ROW(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2ExecuteScriptCompletedHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2WebMessageReceivedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2WebResourceRequestedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2NavigationStartingEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2NavigationCompletedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2ContentLoadingEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2ProcessFailedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2DocumentTitleChangedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2NewBrowserVersionAvailableEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2ZoomFactorChangedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2MoveFocusRequestedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2FocusChangedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2Environment, 3, 8),
        VTABLE_ROW(ICoreWebView2EnvironmentOptions, 3, 11),
        VTABLE_ROW(ICoreWebView2EnvironmentOptions2, 3, 5),
        VTABLE_ROW(ICoreWebView2EnvironmentOptions3, 3, 5),
        VTABLE_ROW(ICoreWebView2EnvironmentOptions4, 3, 5),
        VTABLE_ROW(ICoreWebView2EnvironmentOptions5, 3, 5),
        VTABLE_ROW(ICoreWebView2EnvironmentOptions6, 3, 5),
        VTABLE_ROW(ICoreWebView2EnvironmentOptions7, 3, 7),
        VTABLE_ROW(ICoreWebView2EnvironmentOptions8, 3, 5),
        VTABLE_ROW(ICoreWebView2CustomSchemeRegistration, 3, 10),
        VTABLE_ROW(ICoreWebView2Controller, 3, 26),
        VTABLE_ROW(ICoreWebView2Controller2, 26, 28),
        VTABLE_ROW(ICoreWebView2Controller3, 28, 36),
        VTABLE_ROW(ICoreWebView2Controller4, 36, 38),
        VTABLE_ROW(ICoreWebView2, 3, 61),
        VTABLE_ROW(ICoreWebView2_2, 61, 68),
        VTABLE_ROW(ICoreWebView2_3, 68, 73),
        VTABLE_ROW(ICoreWebView2_4, 73, 77),
        VTABLE_ROW(ICoreWebView2_5, 77, 79),
        VTABLE_ROW(ICoreWebView2_6, 79, 80),
        VTABLE_ROW(ICoreWebView2_7, 80, 81),
        VTABLE_ROW(ICoreWebView2_8, 81, 88),
        VTABLE_ROW(ICoreWebView2_9, 88, 97),
        VTABLE_ROW(ICoreWebView2_10, 97, 99),
        VTABLE_ROW(ICoreWebView2_11, 99, 102),
        VTABLE_ROW(ICoreWebView2_12, 102, 105),
        VTABLE_ROW(ICoreWebView2_13, 105, 106),
        VTABLE_ROW(ICoreWebView2_14, 106, 109),
        VTABLE_ROW(ICoreWebView2_15, 109, 113),
        VTABLE_ROW(ICoreWebView2_16, 113, 116),
        VTABLE_ROW(ICoreWebView2_17, 116, 117),
        VTABLE_ROW(ICoreWebView2_18, 117, 119),
        VTABLE_ROW(ICoreWebView2_19, 119, 121),
        VTABLE_ROW(ICoreWebView2_20, 121, 122),
        VTABLE_ROW(ICoreWebView2_21, 122, 123),
        VTABLE_ROW(ICoreWebView2_22, 123, 125),
        VTABLE_ROW(ICoreWebView2Settings, 3, 21),
        VTABLE_ROW(ICoreWebView2Settings2, 21, 23),
        VTABLE_ROW(ICoreWebView2Settings3, 23, 25),
        VTABLE_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs, 3, 9),
        VTABLE_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs2, 9, 11),
        VTABLE_ROW(ICoreWebView2AcceleratorKeyPressedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2WebResourceRequestedEventArgs, 3, 8),
        VTABLE_ROW(ICoreWebView2WebResourceRequestedEventArgs2, 8, 9),
        VTABLE_ROW(ICoreWebView2WebResourceRequest, 3, 10),
        VTABLE_ROW(ICoreWebView2HttpRequestHeaders, 3, 9),
        VTABLE_ROW(ICoreWebView2HttpHeadersCollectionIterator, 3, 6),
        VTABLE_ROW(ICoreWebView2WebResourceResponse, 3, 10),
        VTABLE_ROW(ICoreWebView2HttpResponseHeaders, 3, 8),
        VTABLE_ROW(ICoreWebView2Deferral, 3, 4),
        VTABLE_ROW(ICoreWebView2WebMessageReceivedEventArgs, 3, 6),
        VTABLE_ROW(ICoreWebView2WebMessageReceivedEventArgs2, 6, 7),
        VTABLE_ROW(ICoreWebView2NavigationStartingEventArgs, 3, 10),
        VTABLE_ROW(ICoreWebView2NavigationCompletedEventArgs, 3, 6),
        VTABLE_ROW(ICoreWebView2NavigationCompletedEventArgs2, 6, 7),
        VTABLE_ROW(ICoreWebView2ContentLoadingEventArgs, 3, 5),
        VTABLE_ROW(ICoreWebView2ProcessFailedEventArgs, 3, 4),
        VTABLE_ROW(ICoreWebView2MoveFocusRequestedEventArgs, 3, 6),
        VTABLE_ROW(ICoreWebView2DownloadStartingEventArgs, 3, 11),
        VTABLE_ROW(ICoreWebView2DownloadStartingEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2PermissionRequestedEventArgs, 3, 9),
        VTABLE_ROW(ICoreWebView2PermissionRequestedEventArgs2, 9, 11),
        VTABLE_ROW(ICoreWebView2PermissionRequestedEventArgs3, 11, 13),
        VTABLE_ROW(ICoreWebView2PermissionRequestedEventHandler, 3, 4),
        // Context menus.
        VTABLE_ROW(ICoreWebView2WindowCloseRequestedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2ContextMenuItemCollection, 3, 7),
        VTABLE_ROW(ICoreWebView2CustomItemSelectedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2ContextMenuRequestedEventHandler, 3, 4),
        VTABLE_ROW(ICoreWebView2ContextMenuItem, 3, 16),
        VTABLE_ROW(ICoreWebView2ContextMenuTarget, 3, 16),
        VTABLE_ROW(ICoreWebView2ContextMenuRequestedEventArgs, 3, 11),
        // The environment's extensions: context-menu items, controllers with options.
        VTABLE_ROW(ICoreWebView2Environment2, 8, 9),
        VTABLE_ROW(ICoreWebView2Environment3, 9, 11),
        VTABLE_ROW(ICoreWebView2Environment4, 11, 12),
        VTABLE_ROW(ICoreWebView2Environment5, 12, 14),
        VTABLE_ROW(ICoreWebView2Environment6, 14, 15),
        VTABLE_ROW(ICoreWebView2Environment7, 15, 16),
        VTABLE_ROW(ICoreWebView2Environment8, 16, 19),
        VTABLE_ROW(ICoreWebView2Environment9, 19, 20),
        VTABLE_ROW(ICoreWebView2Environment10, 20, 23),
        VTABLE_ROW(ICoreWebView2ControllerOptions, 3, 7),
    };
    // Three separate checks per interface, each an EXPECT, so a failure in one doesn't hide the
    // others or the interfaces that follow.
    for (const auto& row : interfaces) {
        // A method declared after the last one makes the actual length one larger than expected, a
        // missing last method one smaller. For an interface that others extend, the same slip also
        // moves the slots of the later versions, so their rows fail as well and the earliest
        // failing one in the chain is the place to look.
        EXPECT_EQ(row.actual, row.expected) << row.interface_name;
        // sizeof(void*) and not 8, so that the check holds for a 32-bit build as well.
        EXPECT_EQ(row.size, sizeof(void*)) << row.interface_name;
        // The "::" ends the name. Without it "ICoreWebView2" would also match the rows of
        // ICoreWebView2Settings, ICoreWebView2_2 and the other interfaces whose names begin the
        // same way; with it "ICoreWebView2::" matches only the interface's own rows.
        std::string prefix = std::string(row.interface_name) + "::";
        std::ptrdiff_t listed = 0;
        // Counts the rows wherever they stand: those of ICoreWebView2_4 are split around two event
        // handlers and still add up to 4. The whole table is walked again for each interface, some
        // tens of thousands of short comparisons in all, which is cheap enough for a test.
        for (const auto& method : method_slots()) listed += method.method.starts_with(prefix) ? 1 : 0;
        // ICoreWebView2 has 61 slots and its own start at 3, so 58 rows must carry its name;
        // ICoreWebView2Deferral needs 4 - 3 = 1. The length check can't see this by itself: add a
        // method to an interface and raise its length above, and this still fails until the method
        // has its own row with a slot from the reference. A row entered twice makes the count one
        // too high.
        EXPECT_EQ(listed, row.expected - row.first_own_slot) << row.interface_name << ": methods in the slot table";
    }
}

#undef VTABLE_ROW

// "76ECEACB-0462-4D94-AC83-423A6793775E": the way the reference prints an IID.
std::string iid_text(const GUID& id) {
    // The text is 32 hex digits and 4 hyphens, 36 characters, and 37 with the terminator, so it
    // fits in 40. snprintf is told the size and would cut the text short, not write past the end.
    char text[40];
    // Data1, Data2 and Data3 are printed as whole numbers; the eight bytes of Data4 follow one by
    // one, two in the fourth group and six in the last. In the example above, Data2 is 0x0462 and
    // Data4 starts AC 83 42 3A. The widths with leading zeros matter: without them Data2 would
    // print as 462 and the text would no longer match. Capital X gives capital letters, as in the
    // reference strings. The conversions to unsigned suit %X, which would otherwise be handed
    // promoted signed ints.
    std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(id.Data1), unsigned{id.Data2}, unsigned{id.Data3}, unsigned{id.Data4[0]},
                  unsigned{id.Data4[1]}, unsigned{id.Data4[2]}, unsigned{id.Data4[3]}, unsigned{id.Data4[4]},
                  unsigned{id.Data4[5]}, unsigned{id.Data4[6]}, unsigned{id.Data4[7]});
    // Becomes a std::string here, so the local buffer isn't needed after the return.
    return text;
}

// One row per IID. IID_ROW builds both the label and the constant from the same interface name, so
// a row can't name one constant and check another; the reference text is the only part typed in
// separately.
struct DeclaredIid {
    std::string_view name;
    // Capital letters, hyphens and no braces, the form iid_text gives. The comparison is by
    // characters, so a lower-case letter here would fail even with the right value.
    std::string_view reference;  // as the reference prints it
    // The constant as the header declares it, copied into the row. An IID matches only if all 16
    // bytes do, so one wrong digit is enough for an object to answer that it doesn't have the
    // interface.
    GUID declared;
};

// clang-format off
#define IID_ROW(interface_name, text) \
    DeclaredIid{"IID_" #interface_name, text, IID_##interface_name}
// clang-format on

TEST(WebView2AbiIids, EveryIidMatchesTheReferenceAndNoTwoAreEqual) {
    // In COM an IID works in both directions: a program asks the runtime's objects for an
    // interface by it, and a handler object that the program hands over can be asked for its own.
    // A later version has an IID that doesn't follow from the earlier one: ICoreWebView2_3's can't
    // be worked out from ICoreWebView2_2's, so each has to be taken from the reference.
    const DeclaredIid iids[] = {
        IID_ROW(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D"),
        IID_ROW(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "6C4819F3-C9B7-4260-8127-C9F5BDE7F68C"),
        IID_ROW(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                "B99369F3-9B11-47B5-BC6F-8E7895FCEA17"),
        IID_ROW(ICoreWebView2ExecuteScriptCompletedHandler, "49511172-CC67-4BCA-9923-137112F4C4CC"),
        IID_ROW(ICoreWebView2WebMessageReceivedEventHandler, "57213F19-00E6-49FA-8E07-898EA01ECBD2"),
        IID_ROW(ICoreWebView2WebResourceRequestedEventHandler, "AB00B74C-15F1-4646-80E8-E76341D25D71"),
        IID_ROW(ICoreWebView2NavigationStartingEventHandler, "9ADBE429-F36D-432B-9DDC-F8881FBD76E3"),
        IID_ROW(ICoreWebView2NavigationCompletedEventHandler, "D33A35BF-1C49-4F98-93AB-006E0533FE1C"),
        IID_ROW(ICoreWebView2ContentLoadingEventHandler, "364471E7-F2BE-4910-BDBA-D72077D51C4B"),
        IID_ROW(ICoreWebView2ProcessFailedEventHandler, "79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1"),
        IID_ROW(ICoreWebView2DocumentTitleChangedEventHandler, "F5F2B923-953E-4042-9F95-F3A118E1AFD4"),
        IID_ROW(ICoreWebView2NewBrowserVersionAvailableEventHandler, "F9A2976E-D34E-44FC-ADEE-81B6B57CA914"),
        IID_ROW(ICoreWebView2ZoomFactorChangedEventHandler, "B52D71D6-C4DF-4543-A90C-64A3E60F38CB"),
        IID_ROW(ICoreWebView2MoveFocusRequestedEventHandler, "69035451-6DC7-4CB8-9BCE-B2BD70AD289F"),
        IID_ROW(ICoreWebView2FocusChangedEventHandler, "05EA24BD-6452-4926-9014-4B82B498135D"),
        IID_ROW(ICoreWebView2DownloadStartingEventHandler, "EFEDC989-C396-41CA-83F7-07F845A55724"),
        IID_ROW(ICoreWebView2PermissionRequestedEventHandler, "15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD"),
        IID_ROW(ICoreWebView2DownloadOperation, "3D6B6CF2-AFE1-44C7-A995-C65117714336"),
        IID_ROW(ICoreWebView2DownloadStartingEventArgs, "E99BBE21-43E9-4544-A732-282764EAFA60"),
        IID_ROW(ICoreWebView2PermissionRequestedEventArgs, "973AE2EF-FF18-4894-8FB2-3C758F046810"),
        IID_ROW(ICoreWebView2PermissionRequestedEventArgs2, "74D7127F-9DE6-4200-8734-42D6FB4FF741"),
        IID_ROW(ICoreWebView2PermissionRequestedEventArgs3, "E61670BC-3DCE-4177-86D2-C629AE3CB6AC"),
        IID_ROW(ICoreWebView2Environment, "B96D755E-0319-4E92-A296-23436F46A1FC"),
        IID_ROW(ICoreWebView2EnvironmentOptions, "2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5"),
        IID_ROW(ICoreWebView2EnvironmentOptions2, "FF85C98A-1BA7-4A6B-90C8-2B752C89E9E2"),
        IID_ROW(ICoreWebView2EnvironmentOptions3, "4A5C436E-A9E3-4A2E-89C3-910D3513F5CC"),
        IID_ROW(ICoreWebView2EnvironmentOptions4, "AC52D13F-0D38-475A-9DCA-876580D6793E"),
        IID_ROW(ICoreWebView2EnvironmentOptions5, "0AE35D64-C47F-4464-814E-259C345D1501"),
        IID_ROW(ICoreWebView2EnvironmentOptions6, "57D29CC3-C84F-42A0-B0E2-EFFBD5E179DE"),
        IID_ROW(ICoreWebView2EnvironmentOptions7, "C48D539F-E39F-441C-AE68-1F66E570BDC5"),
        IID_ROW(ICoreWebView2EnvironmentOptions8, "7C7ECF51-E918-5CAF-853C-E9A2BCC27775"),
        IID_ROW(ICoreWebView2CustomSchemeRegistration, "D60AC92C-37A6-4B26-A39E-95CFE59047BB"),
        IID_ROW(ICoreWebView2Controller, "4D00C0D1-9434-4EB6-8078-8697A560334F"),
        IID_ROW(ICoreWebView2Controller2, "C979903E-D4CA-4228-92EB-47EE3FA96EAB"),
        IID_ROW(ICoreWebView2Controller3, "F9614724-5D2B-41DC-AEF7-73D62B51543B"),
        IID_ROW(ICoreWebView2Controller4, "97D418D5-A426-4E49-A151-E1A10F327D9E"),
        IID_ROW(ICoreWebView2, "76ECEACB-0462-4D94-AC83-423A6793775E"),
        IID_ROW(ICoreWebView2_2, "9E8F0CF8-E670-4B5E-B2BC-73E061E3184C"),
        IID_ROW(ICoreWebView2_3, "A0D6DF20-3B92-416D-AA0C-437A9C727857"),
        IID_ROW(ICoreWebView2_4, "20D02D59-6DF2-42DC-BD06-F98A694B1302"),
        IID_ROW(ICoreWebView2_5, "BEDB11B8-D63C-11EB-B8BC-0242AC130003"),
        IID_ROW(ICoreWebView2_6, "499AADAC-D92C-4589-8A75-111BFC167795"),
        IID_ROW(ICoreWebView2_7, "79C24D83-09A3-45AE-9418-487F32A58740"),
        IID_ROW(ICoreWebView2_8, "E9632730-6E1E-43AB-B7B8-7B2C9E62E094"),
        IID_ROW(ICoreWebView2_9, "4D7B2EAB-9FDC-468D-B998-A9260B5ED651"),
        IID_ROW(ICoreWebView2_10, "B1690564-6F5A-4983-8E48-31D1143FECDB"),
        IID_ROW(ICoreWebView2_11, "0BE78E56-C193-4051-B943-23B460C08BDB"),
        IID_ROW(ICoreWebView2_12, "35D69927-BCFA-4566-9349-6B3E0D154CAC"),
        IID_ROW(ICoreWebView2_13, "F75F09A8-667E-4983-88D6-C8773F315E84"),
        IID_ROW(ICoreWebView2_14, "6DAA4F10-4A90-4753-8898-77C5DF534165"),
        IID_ROW(ICoreWebView2_15, "517B2D1D-7DAE-4A66-A4F4-10352FFB9518"),
        IID_ROW(ICoreWebView2_16, "0EB34DC9-9F91-41E1-8639-95CD5943906B"),
        IID_ROW(ICoreWebView2_17, "702E75D4-FD44-434D-9D70-1A68A6B1192A"),
        IID_ROW(ICoreWebView2_18, "7A626017-28BE-49B2-B865-3BA2B3522D90"),
        IID_ROW(ICoreWebView2_19, "6921F954-79B0-437F-A997-C85811897C68"),
        IID_ROW(ICoreWebView2_20, "B4BC1926-7305-11EE-B962-0242AC120002"),
        IID_ROW(ICoreWebView2_21, "C4980DEA-587B-43B9-8143-3EF3BF552D95"),
        IID_ROW(ICoreWebView2_22, "DB75DFC7-A857-4632-A398-6969DDE26C0A"),
        IID_ROW(ICoreWebView2Settings, "E562E4F0-D7FA-43AC-8D71-C05150499F00"),
        IID_ROW(ICoreWebView2Settings2, "EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A"),
        IID_ROW(ICoreWebView2Settings3, "FDB5AB74-AF33-4854-84F0-0A631DEB5EBA"),
        IID_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs, "9F760F8A-FB79-42BE-9990-7B56900FA9C7"),
        IID_ROW(ICoreWebView2AcceleratorKeyPressedEventArgs2, "03B2C8C8-7799-4E34-BD66-ED26AA85F2BF"),
        IID_ROW(ICoreWebView2AcceleratorKeyPressedEventHandler, "B29C7E28-FA79-41A8-8E44-65811C76DCB2"),
        IID_ROW(ICoreWebView2WebResourceRequestedEventArgs, "453E667F-12C7-49D4-BE6D-DDBE7956F57A"),
        IID_ROW(ICoreWebView2WebResourceRequestedEventArgs2, "9C562C24-B219-4D7F-92F6-B187FBBADD56"),
        IID_ROW(ICoreWebView2WebResourceRequest, "97055CD4-512C-4264-8B5F-E3F446CEA6A5"),
        IID_ROW(ICoreWebView2HttpRequestHeaders, "E86CAC0E-5523-465C-B536-8FB9FC8C8C60"),
        IID_ROW(ICoreWebView2HttpHeadersCollectionIterator, "0702FC30-F43B-47BB-AB52-A42CB552AD9F"),
        IID_ROW(ICoreWebView2WebResourceResponse, "AAFCC94F-FA27-48FD-97DF-830EF75AAEC9"),
        IID_ROW(ICoreWebView2HttpResponseHeaders, "03C5FF5A-9B45-4A88-881C-89A9F328619C"),
        IID_ROW(ICoreWebView2Deferral, "C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0"),
        IID_ROW(ICoreWebView2WebMessageReceivedEventArgs, "0F99A40C-E962-4207-9E92-E3D542EFF849"),
        IID_ROW(ICoreWebView2WebMessageReceivedEventArgs2, "06FC7AB7-C90C-4297-9389-33CA01CF6D5E"),
        IID_ROW(ICoreWebView2NavigationStartingEventArgs, "5B495469-E119-438A-9B18-7604F25F2E49"),
        IID_ROW(ICoreWebView2NavigationCompletedEventArgs, "30D68B7D-20D9-4752-A9CA-EC8448FBB5C1"),
        IID_ROW(ICoreWebView2ContentLoadingEventArgs, "0C8A1275-9B6B-4901-87AD-70DF25BAFA6E"),
        IID_ROW(ICoreWebView2ProcessFailedEventArgs, "8155A9A4-1474-4A86-8CAE-151B0FA6B8CA"),
        IID_ROW(ICoreWebView2NavigationCompletedEventArgs2, "FDF8B738-EE1E-4DB2-A329-8D7D7B74D792"),
        IID_ROW(ICoreWebView2MoveFocusRequestedEventArgs, "2D6AA13B-3839-4A15-92FC-D88B3C0D9C9D"),
        // Context menus.
        IID_ROW(ICoreWebView2WindowCloseRequestedEventHandler, "5C19E9E0-092F-486B-AFFA-CA8231913039"),
        IID_ROW(ICoreWebView2ContextMenuItemCollection, "F562A2F5-C415-45CF-B909-D4B7C1E276D3"),
        IID_ROW(ICoreWebView2CustomItemSelectedEventHandler, "49E1D0BC-FE9E-4481-B7C2-32324AA21998"),
        IID_ROW(ICoreWebView2ContextMenuRequestedEventHandler, "04D3FE1D-AB87-42FB-A898-DA241D35B63C"),
        IID_ROW(ICoreWebView2ContextMenuItem, "7AED49E3-A93F-497A-811C-749C6B6B6C65"),
        IID_ROW(ICoreWebView2ContextMenuTarget, "B8611D99-EED6-4F3F-902C-A198502AD472"),
        IID_ROW(ICoreWebView2ContextMenuRequestedEventArgs, "A1D309EE-C03F-11EB-8529-0242AC130003"),
        // The environment's extensions: context-menu items, controllers with options.
        IID_ROW(ICoreWebView2Environment2, "41F3632B-5EF4-404F-AD82-2D606C5A9A21"),
        IID_ROW(ICoreWebView2Environment3, "80A22AE3-BE7C-4CE2-AFE1-5A50056CDEEB"),
        IID_ROW(ICoreWebView2Environment4, "20944379-6DCF-41D6-A0A0-ABC0FC50DE0D"),
        IID_ROW(ICoreWebView2Environment5, "319E423D-E0D7-4B8D-9254-AE9475DE9B17"),
        IID_ROW(ICoreWebView2Environment6, "E59EE362-ACBD-4857-9A8E-D3644D9459A9"),
        IID_ROW(ICoreWebView2Environment7, "43C22296-3BBD-43A4-9C00-5C0DF6DD29A2"),
        IID_ROW(ICoreWebView2Environment8, "D6EB91DD-C3D2-45E5-BD29-6DC2BC4DE9CF"),
        IID_ROW(ICoreWebView2Environment9, "F06F41BF-4B5A-49D8-B9F6-FA16CD29F274"),
        IID_ROW(ICoreWebView2Environment10, "EE0EB9DF-6F12-46CE-B53F-3F47B9C928E0"),
        IID_ROW(ICoreWebView2ControllerOptions, "12AAE616-8CCB-44EC-BCB3-EB1831881635"),
    };
    // Holds the text of the declared IIDs, not of the reference column, since it is the constants
    // in use that must differ.
    std::set<std::string> seen;
    for (const auto& row : iids) {
        // Comparing text and not bytes makes a failure readable: the message shows both IIDs in
        // the form the reference uses, so the wrong digits can be picked out by eye.
        EXPECT_EQ(iid_text(row.declared), row.reference) << row.name;
        // insert reports false in `second` if the text is already there. This finds what the line
        // above can't: when one interface's IID is pasted into another's place both in the header
        // and in this table, the two agree with each other, but the same value turns up twice. The
        // message names the later of the two rows; the earlier one has to be looked for by its
        // value.
        EXPECT_TRUE(seen.insert(iid_text(row.declared)).second) << row.name << " repeats another IID";
    }
    // The formatting itself, on an IID the system headers define.
    EXPECT_EQ(iid_text(IID_IUnknown), "00000000-0000-0000-C000-000000000046");
}

#undef IID_ROW

// The key status is filled by the runtime into the caller's copy: its layout is the reference's.
TEST(WebView2AbiStructs, PhysicalKeyStatusHasTheReferenceLayout) {
    // If the declared struct were smaller than the runtime's, the runtime's write would run over
    // whatever lies next to the caller's variable, so the total size counts as much as the
    // offsets. 24 bytes is six 4-byte fields with no padding.
    EXPECT_EQ(sizeof(COREWEBVIEW2_PHYSICAL_KEY_STATUS), 24u);
    // Two 4-byte fields come before it. From here on the fields are flags of the Win32 type BOOL,
    // which is 4 bytes wide. Declared with the C++ bool they would take 1 byte each: WasKeyDown
    // would move from 16 to 10, IsKeyReleased from 20 to 11, and the size would drop from 24 to
    // 12.
    EXPECT_EQ(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, IsExtendedKey), 8u);
    // One more 4-byte field lies between this and IsExtendedKey (8 + 4 + 4 = 16), so a field left
    // out there shows up here although IsExtendedKey is still right.
    EXPECT_EQ(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, WasKeyDown), 16u);
    // The last field: 20 + 4 gives the 24 checked above, so nothing follows it.
    EXPECT_EQ(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, IsKeyReleased), 20u);
}

// A wrong digit in one of these constants compiles and changes nothing until the failure it names
// occurs, which can be hard to bring about on purpose; comparing the numbers finds it at once.
TEST(WebView2AbiLoader, FailureCodesHaveTheirDocumentedValues) {
    struct Code {
        std::string_view name;
        // Written as the unsigned 32-bit pattern that documentation prints. The first four digits,
        // 8007, mark a failure that wraps a Win32 error, and the last four are that error's
        // number: 0x80070002 is Win32 error 2, file not found.
        unsigned long documented;
        // HRESULT is a signed 32-bit type and a failure has the top bit set, so these values are
        // negative: 0x80070002 reads as -2147024894.
        HRESULT declared;
    };
    const Code codes[] = {
        {"runtime_not_found", 0x80070002, runtime_not_found},
        {"runtime_uninstalled", 0x8007064E, runtime_uninstalled},
        {"user_data_folder_options_differ", 0x8007139F, user_data_folder_options_differ},
        {"user_data_folder_blocked", 0x80070050, user_data_folder_blocked},
        {"edge_browser_folder_refused", 0x80070032, edge_browser_folder_refused},
        {"too_many_runtime_versions", 0x80070070, too_many_runtime_versions},
        {"message_only_parent_refused", 0x80070578, message_only_parent_refused},
    };
    for (const auto& code : codes) {
        // The cast brings the signed constant to the type of the documented column. Compared
        // directly, the two sides would differ in sign, which compilers can warn about, and a
        // failure would print a negative decimal. On Windows unsigned long is 32 bits, so no sign
        // bits are added in front: -2147024894 becomes 0x80070002. The message repeats the
        // declared value in hex, because GoogleTest prints the operands in decimal.
        EXPECT_EQ(static_cast<unsigned long>(code.declared), code.documented)
            << code.name << std::hex << " is 0x" << static_cast<unsigned long>(code.declared);
    }
}

// What the reference passes by value. For the 8-byte token and the 4-byte colour, a pointer or
// reference would hand the runtime an address where it reads the value. The 16-byte RECT travels
// as a pointer to the caller's copy on x64 either way, but not on 32-bit x86, so it is pinned too.
static_assert(std::is_same_v<decltype(&ICoreWebView2Controller::put_Bounds),
                             HRESULT (STDMETHODCALLTYPE ICoreWebView2Controller::*)(RECT)>);
// Here a double follows the RECT. On 32-bit x86 the RECT takes 16 bytes of stack and the double
// starts after them; with a pointer it would start after 4, and the runtime would read both from
// the wrong place. is_same_v compares the whole type, return type and parameter order included,
// and a mismatch stops the build before a test can run.
static_assert(std::is_same_v<decltype(&ICoreWebView2Controller::SetBoundsAndZoomFactor),
                             HRESULT (STDMETHODCALLTYPE ICoreWebView2Controller::*)(RECT, double)>);
// Four bytes by value fit in one register, just as an address does, so with a wrong type the call
// itself would look normal and only the colour would be off. The vtable tests can't see this: a
// method's slot stays the same whatever its parameters are.
static_assert(std::is_same_v<decltype(&ICoreWebView2Controller2::put_DefaultBackgroundColor),
                             HRESULT (STDMETHODCALLTYPE ICoreWebView2Controller2::*)(COREWEBVIEW2_COLOR)>);
// The token is the value that the matching add_ call gave out, and the remove_ call finds the
// handler by it. With an address in its place the runtime would look for a registration under a
// number it never issued, and the handler would stay attached.
static_assert(std::is_same_v<decltype(&ICoreWebView2::remove_WebResourceRequested),
                             HRESULT (STDMETHODCALLTYPE ICoreWebView2::*)(EventRegistrationToken)>);
// Passed by value, the colour is just four bytes in a row, so their order is its whole meaning.
// Alpha comes first: opaque blue is FF 00 00 FF in memory. With red first and alpha last, the same
// colour would be stored as 00 00 FF FF, and the runtime would read an alpha of 0, fully
// transparent. The size alone can't show this, since each order takes 4 bytes.
static_assert(offsetof(COREWEBVIEW2_COLOR, A) == 0 && offsetof(COREWEBVIEW2_COLOR, R) == 1 &&
              offsetof(COREWEBVIEW2_COLOR, G) == 2 && offsetof(COREWEBVIEW2_COLOR, B) == 3);

}  // namespace
}  // namespace vornex::webview2
