#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, address and undefined-behaviour
# sanitizers), replays every committed seed corpus, then fuzzes the targets side by side, one a
# core, each for the same time: the run takes a fixed time (25 s on 6 cores or more, 75 s on 2).
#   bash scripts/fuzz.sh               CI: every target for 25 s
#   bash scripts/fuzz.sh 600           600 seconds per target, for a long local run
#   bash scripts/fuzz.sh 600 convert   one target only
#   bash scripts/fuzz.sh --build-only  the build alone (scripts/test.sh fuzzes later)
# A target that breaks an invariant or crashes fails the run; its input is kept in
# build/fuzz/findings/<target>/ and printed as base64, ready to become a unit test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset fuzz >/dev/null
IFS=';' read -r -a targets < build/fuzz/fuzz_targets.txt || true # one line, no line feed
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets were configured" >&2; exit 1; }
# The fuzz targets and what they link, nothing else of the core (the backtest, the installer).
cmake --build --preset fuzz -j"$jobs" --target "${targets[@]/#/fuzz_}"
[ "${1:-}" = --build-only ] && exit 0
ctest --preset fuzz -j"$jobs" --timeout 120

if [ $# -ge 2 ]; then
    targets=("$2")
fi
per_target=${1:-25}

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=build/fuzz/work
fuzz_one() { # TARGET: fuzzes it for per_target seconds, its output in work/TARGET.log
    local target=$1 binary corpus findings
    binary=build/fuzz/tests/fuzz/fuzz_$target
    corpus=$work/corpus/$target
    findings=build/fuzz/findings/$target
    mkdir -p "$corpus" "$findings"
    # The run's corpus grows in the build tree; the committed seeds stay small.
    if [ -d "tests/fuzz/corpus/$target" ]; then
        cp -n tests/fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
    fi
    # Niced: the fuzzers take what the CPU has to spare beside the tests that watch the clock.
    nice -n 10 "$binary" -max_total_time="$per_target" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" >"$work/$target.log" 2>&1 &&
        echo 0 >"$work/$target.rc" || echo 1 >"$work/$target.rc"
}
# As many at once as there are cores (at most 8): each target has a core of its own for its time.
echo "fuzzing ${targets[*]}: ${per_target}s each, $jobs at a time"
pids=()
for i in "${!targets[@]}"; do
    if [ "$i" -ge "$jobs" ]; then wait "${pids[$((i - jobs))]}"; fi
    rm -f "$work/${targets[$i]}.rc"
    fuzz_one "${targets[$i]}" &
    pids+=($!)
done
wait
status=0
for target in "${targets[@]}"; do
    log=$work/$target.log
    rc=$(cat "$work/$target.rc" 2>/dev/null || echo 1)
    if [ "$rc" = 0 ]; then
        echo "fuzz_$target: $(grep -E '^stat::number_of_executed_units|^Done' "$log" | tail -1)"
    else
        status=1
        echo "fuzz_$target FAILED; the input is in build/fuzz/findings/$target/" >&2
        grep -E -A12 'invariant broken|ERROR: (Address|Leak|libFuzzer)|runtime error' "$log" | head -40 >&2 || true
        grep -E '^Base64:' "$log" >&2 || true
    fi
done
exit $status
