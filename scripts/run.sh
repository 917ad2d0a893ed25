#!/usr/bin/env bash
# Sets everything up, builds the release build and starts the terminal on the built-in
# simulated exchange and broker, from the program folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERMINAL_TESTS=OFF
cmake --build "$root/build" -j "$(nproc)"

cd "$root/build/bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the terminal under Xvfb (a virtual screen)."
    # No window of the terminal draws with OpenGL: without this Qt loads Mesa's software GL
    # stack on the virtual screen (some 45 MB and 60 ms of start-up) for nothing.
    export QT_XCB_GL_INTEGRATION="${QT_XCB_GL_INTEGRATION:-none}"
    exec xvfb-run -a -s "-screen 0 1600x900x24" ./deskhost "$@"
fi
exec ./deskhost "$@"
