#!/usr/bin/env bash
# Builds the development flavour of the desktop shell (frontend http://localhost:7006/) and the
# page API package, serves the sample frontend (which runs on the package) there and runs the
# shell on it.
#
# With $DISPLAY set the window opens on that display and the script returns when it is closed.
# Without one the shell runs under Xvfb for a few seconds: the script saves a screenshot to
# artifacts/sample.png, prints its path and closes the window, and the shell ends with status 0.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."

readonly port=7006
readonly shell_binary=build/dev/vornex
readonly screenshot=artifacts/sample.png

# Inside Xvfb: a window manager (so that closing is a real close request), the shell, the
# screenshot, then the close.
if [[ "${1:-}" == "--inside-xvfb" ]]; then
    wm_pid=
    if command -v openbox >/dev/null; then
        openbox >/dev/null 2>&1 &
        wm_pid=$!
    fi
    "$shell_binary" &
    shell_pid=$!
    window=
    for _ in $(seq 1 100); do
        window=$(xdotool search --onlyvisible --name '^Vornex$' 2>/dev/null | head -1 || true)
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    [[ -n "$window" ]] || { echo "run.sh: the shell window did not appear" >&2; exit 1; }
    sleep "${VORNEX_SAMPLE_SECONDS:-5}"
    mkdir -p "$(dirname "$screenshot")"
    import -window root "$screenshot"
    echo "screenshot: $(pwd)/$screenshot"
    # Escape first: an open menu holds the keyboard.
    close_window() {
        if [[ -n "$wm_pid" ]]; then
            xdotool windowactivate --sync "$window" key Escape key --clearmodifiers alt+F4
        else
            xdotool windowclose "$window"
        fi
    }
    # The sample keeps the window open on the first close request and asks for a second one.
    close_window
    for _ in $(seq 1 30); do
        kill -0 "$shell_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$shell_pid" 2>/dev/null; then
        close_window
    fi
    for _ in $(seq 1 150); do
        kill -0 "$shell_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$shell_pid" 2>/dev/null; then
        echo "run.sh: the shell did not end after its window was closed" >&2
        kill "$shell_pid"
    fi
    status=0
    wait "$shell_pid" || status=$?
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null
    echo "vornex exited with status $status"
    exit "$status"
fi

scripts/install-deps.sh

cmake --preset dev -DVORNEX_GTK=ON >/dev/null
cmake --build --preset dev -j "$(nproc)" --target vornex page-api

python3 sample/serve.py "$port" --api build/dev/page-api/dist &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
    kill -0 "$server_pid" 2>/dev/null || { echo "run.sh: the sample server did not start (port $port taken?)" >&2; exit 1; }
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
    sleep 0.1
done

if [[ -n "${DISPLAY:-}" ]]; then
    "$shell_binary"
else
    xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside-xvfb
fi
