#!/usr/bin/env bash
# Shows an order dependence before it lands: runs every test of the test programs alone, each
# in a process of its own, and every program shuffled under several seeds (in the shards CTest
# runs it in), side by side. Each run has a folder of its own and the environment CTest gives
# the tests (TestEnvironment.txt of the build folder); the build must be there already
# (bash scripts/test.sh, or cmake --build build-test).
#
#   bash scripts/test-orders.sh [options] [PROGRAM...]     (default: every test program)
#     --build DIR        the test build (default: build-test of the project)
#     --seeds N          the shuffled runs under N random seeds (default 5)
#     --seed S[,S...]    ... under these seeds
#     --filter F         only the tests that GoogleTest's filter F names ('MessageBox.*:Tab*')
#     --alone-only       only the runs of one test each
#     --shuffled-only    only the shuffled runs of whole programs
#     --jobs N           runs at the same time (default: TERMINAL_JOBS, else the machine's cores)
#     --timeout S        the limit of one run in seconds (default 600, CTest's)
#
# Every failure is named when it happens and again at the end, with the command that repeats
# it; the logs and run folders of failed runs are kept in a folder of this call under
# DIR/testorders/ (so that two calls never share one).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build="$root/build-test"
seeds=5
filter=""
alone=1
shuffled=1
parallel="${TERMINAL_JOBS:-$(nproc)}"
limit=600
programs=()
usage() { sed -n '/^#   bash/,/^set -e/p' "${BASH_SOURCE[0]}" | sed -n 's/^# \{0,1\}//p' >&2; exit 2; }
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$(cd "$2" && pwd)"; shift 2 ;;
        --seeds) seeds="$2"; shift 2 ;;
        --seed) seeds="$2,"; shift 2 ;;
        --filter) filter="$2"; shift 2 ;;
        --alone-only) shuffled=0; shift ;;
        --shuffled-only) alone=0; shift ;;
        --jobs) parallel="$2"; shift 2 ;;
        --timeout) limit="$2"; shift 2 ;;
        -h | --help) usage ;;
        -*) echo "unknown option $1" >&2; usage ;;
        *) programs+=("$1"); shift ;;
    esac
done

environment="$build/TestEnvironment.txt"
if [ ! -f "$environment" ]; then
    echo "$build is no configured test build (no TestEnvironment.txt): build it first" >&2
    exit 2
fi
# what the caller set for GoogleTest would change every run
for name in $(env | sed -n 's/^\(GTEST_[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
while IFS= read -r line; do
    [ -n "$line" ] && export "${line?}"
done < "$environment"

if [ ${#programs[@]} -eq 0 ]; then
    # the programs CTest runs: its labels that name an executable of the build
    for label in $(cd "$build" && ctest --print-labels | sed -n 's/^  //p'); do
        [ -x "$build/tests/$label" ] && programs+=("$label")
    done
fi
for program in "${programs[@]}"; do
    if [ ! -x "$build/tests/$program" ]; then
        echo "no test program $build/tests/$program" >&2
        exit 2
    fi
done

if [[ ! "$seeds" =~ ^[0-9]+(,[0-9]+)*,?$ ]]; then
    echo "seeds are numbers: $seeds" >&2
    exit 2
elif [[ "$seeds" =~ ^[0-9]+$ ]]; then
    count=$seeds
    seeds=""
    for _ in $(seq "$count"); do seeds+="${seeds:+,}$((RANDOM % 99999 + 1))"; done
fi
seeds="${seeds%,}"
IFS=, read -r -a seedList <<< "$seeds"

out="$build/testorders/$(date +%Y%m%d-%H%M%S)-$$"
mkdir -p "$out/logs" "$out/failed"
started=$SECONDS

# runs: one line each, "kind|program|shards|shard|argument" (kind alone: argument is the test;
# kind shuffled: argument is the seed, and the run is one of the program's CTest shards)
runs=()
for program in "${programs[@]}"; do
    shards=$(cd "$build" && ctest -N -L "^${program}\$" | grep -c "_shard_[0-9]*\$" || true)
    [ "$shards" -gt 0 ] || shards=1
    if [ "$shuffled" -eq 1 ]; then
        for seed in "${seedList[@]}"; do
            for shard in $(seq 0 $((shards - 1))); do runs+=("shuffled|$program|$shards|$shard|$seed"); done
        done
    fi
done
for program in "${programs[@]}"; do
    [ "$alone" -eq 1 ] || break
    # the program's tests as GoogleTest lists them: "Suite." lines, then "  Name" lines
    list="$out/$program/list"
    tests=$(timeout 120 bash "$root/cmake/RunTestProgram.sh" "$build/tests/$program" "$list" \
        --gtest_list_tests ${filter:+"--gtest_filter=$filter"} 2>/dev/null |
        awk '/^[^ ]/ {suite=$1} /^  [^ ]/ {print suite $1}') || {
        echo "$program does not list its tests" >&2
        exit 1
    }
    rm -rf "$list"
    for test in $tests; do runs+=("alone|$program|1|0|$test"); done
done
echo "${#runs[@]} runs, $parallel at a time; seeds ${seeds:-none}; logs in $out"

# One run; its log and folder go once it passes.
run() {
    local kind="$1" program="$2" shards="$3" shard="$4" argument="$5" id="$6"
    local folder="$out/$program/$id" log="$out/logs/$program.$id.log" status=0 repeat
    if [ "$kind" = alone ]; then
        repeat="bash $root/scripts/test-orders.sh --build $build --alone-only --filter '$argument' $program"
        timeout -k 30 "$limit" bash "$root/cmake/RunTestProgram.sh" "$build/tests/$program" "$folder" \
            "--gtest_filter=$argument" > "$log" 2>&1 || status=$?
    else
        repeat="bash $root/scripts/test-orders.sh --build $build --shuffled-only --seed $argument${filter:+ --filter '$filter'} $program"
        GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard timeout -k 30 "$limit" \
            bash "$root/cmake/RunTestProgram.sh" "$build/tests/$program" "$folder" \
            --gtest_shuffle "--gtest_random_seed=$argument" ${filter:+"--gtest_filter=$filter"} \
            > "$log" 2>&1 || status=$?
    fi
    if [ "$status" -eq 0 ]; then
        rm -rf "$folder" "$log"
        return 0
    fi
    local why="exit $status"
    [ "$status" -eq 124 ] && why="timed out after $limit s"
    local failed
    failed=$(grep -o '^\[  FAILED  \] [^ ,]*\.[^ ,]*' "$log" | sed 's/^\[  FAILED  \] //' | sort -u | tr '\n' ' ' || true)
    local what="$argument"
    [ "$kind" = shuffled ] && what="seed $argument, shard $shard of $shards"
    printf '%s %s %s: %s%s\n    log: %s\n    again: %s\n' "$kind" "$program" "$what" "$why" \
        "${failed:+; failed: $failed}" "$log" "$repeat" | tee "$out/failed/$program.$id" >&2
    return 1
}

active=0
done_runs=0
index=0
for entry in "${runs[@]}"; do
    IFS='|' read -r kind program shards shard argument <<< "$entry"
    while [ "$active" -ge "$parallel" ]; do
        wait -n || true
        active=$((active - 1))
        done_runs=$((done_runs + 1))
        [ $((done_runs % 100)) -eq 0 ] && echo "$done_runs of ${#runs[@]} runs done, $(( SECONDS - started )) s"
    done
    index=$((index + 1))
    if [ "$kind" = alone ]; then id="alone-$index"; else id="seed-$argument-$shard"; fi
    run "$kind" "$program" "$shards" "$shard" "$argument" "$id" &
    active=$((active + 1))
done
wait || true

failures=$(find "$out/failed" -type f | wc -l)
echo "${#runs[@]} runs in $(( SECONDS - started )) s; $failures failed"
if [ "$failures" -gt 0 ]; then
    cat "$out/failed"/*
    exit 1
fi
rm -rf "$out"
