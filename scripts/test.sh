#!/usr/bin/env bash
# Sets everything up, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test through CTest on Qt's offscreen platform; then runs every test program
# again in the ThreadSanitizer build (a build folder of its own: the two sanitizers do not mix),
# which is built alongside the first one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="$root/build-test"
tsan="$root/build-tsan"
jobs="${TERMINAL_JOBS:-$(nproc)}"   # several builds on one machine share its cores
started=$SECONDS
stage() { echo "== $1: $(( SECONDS - started )) s since the start"; }

# The benchmarks build in the test tree too (built, not run: a benchmark that no longer builds
# shows here); they cost only their own sources there.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERMINAL_SANITIZE=ON -DTERMINAL_TESTS=ON \
    -DTERMINAL_BENCH=ON
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERMINAL_TSAN=ON -DTERMINAL_TESTS=ON
# The two trees build at the same time: each build's serial parts (code generation, links)
# leave cores that the other one fills. Its log is printed when it fails; it runs in a process
# group of its own, so that a failure of the first build stops it with its compilers.
setsid cmake --build "$tsan" -j "$jobs" > "$tsan/build.log" 2>&1 &
tsan_build=$!
trap 'kill -- -"$tsan_build" 2>/dev/null || kill "$tsan_build" 2>/dev/null || true' EXIT
cmake --build "$build" -j "$jobs"
stage "AddressSanitizer build"
if ! wait "$tsan_build"; then
    tail -n 200 "$tsan/build.log"
    echo "The ThreadSanitizer build failed (whole log: $tsan/build.log)"
    exit 1
fi
trap - EXIT
stage "ThreadSanitizer build"

export QT_QPA_PLATFORM=offscreen
# The ten longest tests of a run, printed last whether the run passes or not, so that the
# log shows where the time goes.
longest_tests() {
    local log="$1/Testing/Temporary/LastTest.log"
    [[ -f "$log" ]] || return 0
    echo "Longest tests of the $2 run (seconds):"
    awk '/^[0-9]+\/[0-9]+ Test: /{name=$3} /^Test time = /{printf "%9.2f  %s\n", $4, name}' "$log" | sort -rn | head -n 10
}
trap 'longest_tests "$build" AddressSanitizer; longest_tests "$tsan" ThreadSanitizer' EXIT
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900)
stage "AddressSanitizer run"

# ThreadSanitizer: every test program (a long one as its shards, <program>_shard_<i>). The
# tests' own environment (cmake/Terminal.cmake) sets TSAN_OPTIONS with the suppressions of
# scripts/tsan.supp and halt_on_error=1, so the first report fails its test.
(cd "$tsan" && ctest --output-on-failure -j "$jobs" --timeout 900)
stage "ThreadSanitizer run"
