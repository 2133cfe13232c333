#!/usr/bin/env bash
# Fails when the portable core breaks its layering (docs/architecture.md):
# - a core file includes an operating-system or toolkit header. Only the backends (shell/gtk,
#   shell/win32, shell/headless) and the random source (support/os) may;
# - a core file includes a header of a layer above its own. The build refuses most of these (each
#   layer sees only the headers of the layers it links); this also covers headers that no source
#   of their own layer includes.
set -euo pipefail
cd "$(dirname "$0")/.."

core=$(git ls-files 'support/*' 'manifest/*' 'access/*' 'bridge/*' 'events/*' 'commands/*' 'shell/*' |
    grep -E '\.(cpp|hpp|inc)$' | grep -Ev '^(shell/gtk|shell/win32|shell/headless|support/os)/')

# The layers from the bottom up; shell/ holds two: the platform seam and, above everything, Shell.
shell_core='^shell/(shell|shell_delegate|builder|builtin)\.(cpp|hpp)$'
layer_of() {
    case "$1" in
        support/*) echo 0 ;;
        manifest/* | resources/*) echo 1 ;;
        access/*) echo 2 ;;
        shell/*) if [[ "$1" =~ $shell_core ]]; then echo 7; else echo 3; fi ;;
        bridge/*) echo 4 ;;
        events/*) echo 5 ;;
        commands/*) echo 6 ;;
        *) echo -1 ;;
    esac
}

os_headers='windows\.h|winsock|shlobj|objbase|combaseapi|wrl|winrt|bcrypt|gtk/|gdk/|glib|gio/|webkit|libsoup|jsc/|X11/|unistd\.h|pthread\.h|dlfcn\.h|fcntl\.h|sys/'
failed=0
for file in $core; do
    while IFS= read -r line; do
        echo "$file: includes an OS or toolkit header: $line"
        failed=1
    done < <(grep -E "^\s*#\s*include\s*<($os_headers)" "$file" || true)

    own=$(layer_of "$file")
    while IFS= read -r included; do
        target=$(layer_of "$included")
        if ((target > own)); then
            echo "$file: includes $included, which is in a layer above its own"
            failed=1
        fi
    done < <(sed -nE 's/^\s*#\s*include\s*"([^"]+)".*/\1/p' "$file")
done
exit $failed
