#!/usr/bin/env bash
# The Windows tier: cross-builds vornex.exe and the Windows test programs with mingw-w64, then,
# under Wine in a throw-away prefix inside one Xvfb session:
#   - the unit and integration suite (the portable core on the headless platform);
#   - the URL differential corpus through the Windows build of the URL parser (vornex-url.exe), so
#     that it answers as whatwg-url does, and so as the Linux build, for every case;
#   - the Win32 platform suite, once at 96 DPI and once at 144 DPI;
#   - vornex.exe itself, which must end with status 101 and name the missing web view runtime;
#   - vornex.exe against the WebView2 stand-in runtime (tests/windows/webview2_standin), registered
#     where an installed runtime is found: the wire suite (also with every call resent by
#     post-message), the page script in Chromium and the host's own checks, each case on a
#     vornex.exe of its own (the sign-in popup's window once more at 144 DPI);
#   - the built file: image header fields and resources.
# One persistent wineserver serves every Wine process; each gtest binary runs as one process.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."

if [[ "${1:-}" != "--in-session" ]]; then
    scripts/install-deps.sh --test
    echo "== Windows cross build"
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j "$(nproc)" --target vornex vornex_tests vornex_win32_tests \
        vornex_webview2_standin vornex_bench_shell vornex_two_views_shell vornex_dev_shell vornex-url
    echo "== Windows tier under Wine"
    # Wine draws real windows: they need a display, and the prefix and its server must start
    # inside the same X session as the programs.
    exec xvfb-run -a -s "-screen 0 2560x1600x24" "$0" --in-session
fi

build=build/windows
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
started=$SECONDS
# The persistent server first: every Wine process after it, prefix creation included, uses it.
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot -i >/dev/null 2>&1

# Settings that Wine reads when its server starts: one screen-sized virtual desktop (without it,
# and with no window manager, Wine waits two seconds for every window it hides or destroys), and
# the screen DPI.
wine_settings() {
    local dpi=$1 file="$WINEPREFIX/vornex-settings.reg"
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
        '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="2560x1600"' '' \
        '[HKEY_CURRENT_USER\Control Panel\Desktop]' "\"LogPixels\"=dword:$(printf '%08x' "$dpi")" >"$file"
    # On a loaded machine the first program after a server start now and then ends with status 1
    # before it has read the file; the import is the same each time, so it is tried again.
    local attempt
    for attempt in 1 2 3; do
        "$wine" regedit /S "$(winepath_of "$file")" >/dev/null 2>&1 && break
        echo "test-windows.sh: regedit did not import the settings (attempt $attempt of 3)" >&2
        ((attempt < 3)) || return 1
        sleep 2
    done
    "$wineserver" -k
    "$wineserver" -w
    "$wineserver" -p
    # The desktop's processes start with the first Wine program after a server start, and would
    # hold a test's output pipes open if that were a program the test ran.
    "$wine" reg query 'HKCU\Control Panel\Desktop' /v LogPixels >/dev/null 2>&1
}
winepath_of() { echo "Z:${1//\//\\}"; }
wine_settings 96
echo "prefix ready in $((SECONDS - started)) s"

failures=()
runs=0
run() {
    local name=$1
    shift
    runs=$((runs + 1))
    echo "-- $name"
    if "$@"; then echo "-- $name: passed"; else
        echo "-- $name: FAILED"
        failures+=("$name")
    fi
}

run "core suite (headless platform)" "$wine" "$build/tests/vornex_tests.exe" --gtest_brief=1
run "URL corpus on vornex-url.exe, against whatwg-url" node tests/url/differential.mjs tests/url/corpus.jsonl \
    "$wine" "$build/tests/windows/vornex-url.exe"
run "Win32 platform suite at 96 DPI" env VORNEX_TEST_SCALE=1 "$wine" "$build/tests/windows/vornex_win32_tests.exe" --gtest_brief=1

wine_settings 144
run "Win32 platform suite at 144 DPI" env VORNEX_TEST_SCALE=1.5 "$wine" "$build/tests/windows/vornex_win32_tests.exe" --gtest_brief=1

program_without_runtime() {
    local status=0
    "$wine" "$build/vornex.exe" 2>"$build/vornex-stderr.txt" || status=$?
    cat "$build/vornex-stderr.txt"
    [[ $status -eq 101 ]] || { echo "exit status $status, expected 101"; return 1; }
    grep -q "WebView2 Runtime is not installed" "$build/vornex-stderr.txt" || { echo "the message does not name the runtime"; return 1; }
}
run "vornex.exe without a web view runtime" program_without_runtime

# The stand-in runtime, registered per user as the installed WebView2 runtime records itself: the
# version under Clients, the version folder under ClientState, the DLL inside that folder.
register_standin_runtime() {
    local version=120.0.0.1 guid='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' file="$WINEPREFIX/vornex-runtime.reg"
    local folder="$WINEPREFIX/drive_c/vornex-test-runtime/$version/EBWebView/x64"
    mkdir -p "$folder"
    cp "$build/tests/windows/webview2_standin/EmbeddedBrowserWebView.dll" "$folder/"
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\EdgeUpdate\\Clients\\$guid]" "\"pv\"=\"$version\"" '' \
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\EdgeUpdate\\ClientState\\$guid]" \
        "\"EBWebView\"=\"C:\\\\vornex-test-runtime\\\\$version\"" >"$file"
    "$wine" reg import "$(winepath_of "$file")" >/dev/null 2>&1
}
# The page sizes the suites expect are those of 96 DPI.
wine_settings 96
run "WebView2 stand-in runtime registered" register_standin_runtime
export VORNEX_WINE_SHELL="$PWD/$build/vornex.exe" VORNEX_NAMES_JSON="$PWD/$build/generated/names.json"
export VORNEX_WINE_BENCH_SHELL="$PWD/$build/tests/windows/vornex_bench_shell.exe"
export VORNEX_WINE_TWO_VIEWS_SHELL="$PWD/$build/tests/windows/vornex_two_views_shell.exe"
export VORNEX_WINE_DEV_SHELL="$PWD/$build/tests/windows/vornex_dev_shell.exe"
run "wire suite on vornex.exe" node --test tests/driver/commands.test.mjs
# Once more with a runtime that shows every call without its Origin and body: each call is sent
# again by post-message, as the page script does.
run "wire suite on vornex.exe, calls resent by post-message" env VORNEX_TEST_RUNTIME_HIDES=origin,body \
    node --test tests/driver/commands.test.mjs
run "page script in Chromium on vornex.exe" node --test tests/browser/bridge.test.mjs
run "WebView2 host checks" node --test tests/windows/webview2_host.test.mjs
# A sign-in popup's window at 144 DPI: the size its page asks for is in CSS pixels.
wine_settings 144
run "WebView2 host checks at 144 DPI: the sign-in popup's size" env VORNEX_TEST_SCALE=1.5 \
    node --test --test-name-pattern="sign-in popup: the shell's window" tests/windows/webview2_host.test.mjs
run "vornex.exe as a file" python3 tests/windows/check_exe.py "$build/vornex.exe" --icons-dir resources/icons \
    --default-icon resources/default_icon_rgba.inc

echo "Windows tier: $((SECONDS - started)) s under Wine"
((${#failures[@]} == 0)) || echo "failed: ${failures[*]}"
echo "windows: $((runs - ${#failures[@]})) passed, ${#failures[@]} failed"
((${#failures[@]} == 0))
