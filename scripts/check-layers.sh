#!/usr/bin/env bash
# Fails when the code breaks its layering (docs/architecture.md). A folder is a layer; the table
# below lists them from the bottom up. It checks that
# - no core file includes an operating-system or toolkit header: only the backends and the random
#   source (support/os) may;
# - no file includes a header of a layer above its own, and no backend includes anything of the
#   core but the platform seam and support. The build refuses most of these (each layer sees only
#   the headers of the layers it links); this also covers headers no source of their layer includes.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."

# folder: its rank. Folders of one rank may not include each other's headers either.
declare -A rank=(
    [support]=0 [resources]=0 [manifest]=1 [access]=2 [platform]=3 [bridge]=4
    [events]=5 [commands]=5 [shell]=6 [backends]=7
)
layer_of() {
    local folder=${1%%/*}
    echo "${rank[$folder]:--1}"
}

os_headers='windows\.h|winsock|shlobj|objbase|combaseapi|wrl|winrt|bcrypt|gtk/|gdk/|glib|gio/|webkit|libsoup|jsc/|X11/|unistd\.h|pthread\.h|dlfcn\.h|fcntl\.h|sys/'
failed=0
for file in $(git ls-files "${!rank[@]}" | grep -E '\.(cpp|hpp|inc|h)$'); do
    own_folder=${file%%/*}
    own=$(layer_of "$file")
    if [[ "$own_folder" != backends && "$file" != support/os/* ]]; then
        while IFS= read -r line; do
            echo "$file: includes an OS or toolkit header: $line"
            failed=1
        done < <(grep -E "^\s*#\s*include\s*<($os_headers)" "$file" || true)
    fi
    while IFS= read -r included; do
        included_folder=${included%%/*}
        [[ -v "rank[$included_folder]" ]] || continue
        target=$(layer_of "$included")
        if [[ "$own_folder" == backends ]]; then
            # A backend sees the platform seam and what the seam stands on (manifest, support),
            # and other files of its own backend.
            case "$included_folder" in
                platform | manifest | support | backends) ;;
                *)
                    echo "$file: a backend includes $included; backends see platform/ and the layers below it only"
                    failed=1
                    ;;
            esac
        elif ((target > own)) || { ((target == own)) && [[ "$included_folder" != "$own_folder" ]]; }; then
            echo "$file: includes $included, which is not in a layer below its own"
            failed=1
        fi
    done < <(sed -nE 's/^\s*#\s*include\s*"([^"]+)".*/\1/p' "$file")
    # The page scripts are the bridge's: a backend runs what it is given in its WebviewSetup.
    if [[ "$own_folder" == backends ]] && grep -qE '^\s*#\s*include\s*"vornex/page_scripts\.hpp"' "$file"; then
        echo "$file: a backend includes the page scripts; it runs those its WebviewSetup carries"
        failed=1
    fi
done
exit $failed
