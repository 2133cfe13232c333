#!/usr/bin/env bash
# The dev loop: runs the dev flavour of the desktop shell on the developer's own page.
#
#   scripts/dev.sh [FOLDER]   serves FOLDER (default: sample/) on a free local port, with the page
#                             API package under /api/, and reloads the page when a file in it
#                             changes
#   scripts/dev.sh URL        loads URL as given: the developer's own dev server (Vite's, say)
#
# Builds the dev program (the `dev` preset) and the page API package first when they are not up
# to date; VORNEX_DEV_PROGRAM names an already built dev program instead and skips the build
# (VORNEX_DEV_API then names the package's dist folder, if any). The program's terminal shows the
# page's console, its uncaught errors and unhandled rejections, and every refused call with the
# caller's origin and the reason. In the window: F5 or Ctrl+R reloads, F12 or Ctrl+Shift+I opens
# the inspector, and so does "Inspect Element" in the context menu. See docs/develop.md.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: scripts/dev.sh [FOLDER | URL]" >&2
    exit 2
}
[[ $# -le 1 ]] || usage
target=${1:-$root/sample}
[[ "$target" == -* ]] && usage

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "dev.sh: no display to open the window on (run it in a desktop session, or under xvfb-run)" >&2
    exit 1
fi

program=${VORNEX_DEV_PROGRAM:-}
api=${VORNEX_DEV_API:-}
if [[ -z "$program" ]]; then
    (
        cd "$root"
        cmake --preset dev -DVORNEX_GTK=ON >/dev/null
        cmake --build --preset dev -j 4 --target vornex page-api >/dev/null
    ) || { echo "dev.sh: building the dev program failed (run: cmake --build --preset dev)" >&2; exit 1; }
    program=$root/build/dev/vornex
    api=$root/build/dev/page-api/dist
fi
[[ -x "$program" ]] || { echo "dev.sh: no dev program at $program" >&2; exit 1; }

if [[ "$target" =~ ^https?:// ]]; then
    echo "dev.sh: showing $target" >&2
    VORNEX_DEV_URL=$target exec "$program"
fi

[[ -d "$target" ]] || { echo "dev.sh: $target is neither a folder nor an http(s) URL" >&2; exit 1; }
scratch=$(mktemp -d)
server_pid=
# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
    if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

server_args=("$target" --url-file "$scratch/url")
[[ -n "$api" && -f "$api/index.js" ]] && server_args+=(--api "$api")
python3 "$root/scripts/dev_server.py" "${server_args[@]}" &
server_pid=$!
for _ in $(seq 1 100); do
    [[ -s "$scratch/url" ]] && break
    kill -0 "$server_pid" 2>/dev/null || { echo "dev.sh: the file server did not start" >&2; exit 1; }
    sleep 0.05
done
[[ -s "$scratch/url" ]] || { echo "dev.sh: the file server did not start" >&2; exit 1; }
url=$(<"$scratch/url")

program_status=0
VORNEX_DEV_URL=$url "$program" || program_status=$?
exit "$program_status"
