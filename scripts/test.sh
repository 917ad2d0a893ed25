#!/usr/bin/env bash
# Sets everything up, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test through CTest on Qt's offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERMINAL_SANITIZE=ON -DTERMINAL_TESTS=ON
jobs="${TERMINAL_JOBS:-$(nproc)}"   # several builds on one machine share its cores
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 900
