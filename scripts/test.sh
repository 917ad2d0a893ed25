#!/usr/bin/env bash
# Sets everything up, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test through CTest on Qt's offscreen platform; then builds the market-data
# library's tests and those of the layers under it with ThreadSanitizer (a build folder of its
# own: the two sanitizers do not mix) and runs them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERMINAL_SANITIZE=ON -DTERMINAL_TESTS=ON
jobs="${TERMINAL_JOBS:-$(nproc)}"   # several builds on one machine share its cores
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
# The ten longest tests of this run, printed last whether the run passes or not, so that the
# log shows where the time goes.
longest_tests() {
    local log="$build/Testing/Temporary/LastTest.log"
    [[ -f "$log" ]] || return 0
    echo "Longest tests of the AddressSanitizer run (seconds):"
    awk '/^[0-9]+\/[0-9]+ Test: /{name=$3} /^Test time = /{printf "%9.2f  %s\n", $4, name}' "$log" | sort -rn | head -n 10
}
trap longest_tests EXIT
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900)

# Benchmarks are built, not run: a Release build folder of their own with only them and what
# they need, so that a benchmark that no longer builds shows here.
bench="$root/build-bench"
cmake -S "$root" -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERMINAL_BENCH=ON -DTERMINAL_TESTS=OFF
cmake --build "$bench" -j "$jobs" --target benchmarks

# ThreadSanitizer: only the threaded layers' tests.
tsan="$root/build-tsan"
tsan_tests=(quotefeed_tests quotewire_tests baseutil_tests win32_tests portfoliostore_tests)
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERMINAL_TSAN=ON -DTERMINAL_TESTS=ON
cmake --build "$tsan" -j "$jobs" --target program_folder "${tsan_tests[@]}"
# a long program runs as several tests, <program>_shard_<i>
pattern="^($(IFS='|'; echo "${tsan_tests[*]}"))(_shard_[0-9]+)?\$"
(cd "$tsan" && ctest --output-on-failure -j "$jobs" --timeout 900 -R "$pattern")
