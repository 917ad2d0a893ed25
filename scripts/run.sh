#!/usr/bin/env bash
# Sets everything up, builds the release build and starts the terminal on the built-in
# simulated exchange and broker, from the program folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERMINAL_TESTS=OFF
cmake --build "$root/build" -j "${TERMINAL_JOBS:-$(nproc)}"

cd "$root/build/bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No display: a virtual screen of its own, on the first free display number.
    screen="${TERMINAL_SCREEN:-1920x1080x24}"
    number=99
    while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
        number=$((number + 1))
    done
    Xvfb ":${number}" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X${number}" ] && break
        sleep 0.1
    done
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "No display found, and the virtual screen (Xvfb) did not start." >&2
        exit 1
    fi
    export DISPLAY=":${number}"
    echo "No display found: the terminal runs on the virtual screen DISPLAY=:${number} (Xvfb, ${screen}),"
    echo "which nothing on this machine shows. A picture of it (x11-apps, imagemagick):"
    echo "    DISPLAY=:${number} xwd -root -silent | convert xwd:- shot.png"
    echo "(or a VNC server on that display). Stop the terminal with Ctrl+C here, or: kill $$"
    ./deskhost "$@" &
    app_pid=$!
    trap 'kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; kill "$xvfb_pid" 2>/dev/null' INT TERM
    trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
    status=0
    wait "$app_pid" || status=$?
    exit "$status"
fi
exec ./deskhost "$@"
