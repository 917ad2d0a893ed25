#!/usr/bin/env bash
# The long market-data failover soak (not part of CI, whose test command runs a 50 s variant):
# builds the soak on a release build of its own (build-soak/) and runs it. Options are passed
# on: --duration S (default 600), --period S (a site taken down every S seconds, default 10),
# --baseline S (memory measured from then on, default 60), --memory-bound MB (default 50).
#   TERMINAL_JOBS=3 bash scripts/soak.sh --duration 600 --period 10
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="$root/build-soak"
jobs="${TERMINAL_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERMINAL_TESTS=ON
cmake --build "$build" -j "$jobs" --target quotefeed_soak
exec "$build/tests/quotefeed_soak" --duration 600 --period 10 --baseline 60 "$@"
