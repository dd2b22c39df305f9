#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, address and undefined-behaviour
# sanitizers), replays every committed seed corpus, then fuzzes each target for a while.
#   bash scripts/fuzz.sh           CI: about two and a half minutes in all, split across the targets
#   bash scripts/fuzz.sh 600       600 seconds per target, for a long local run
#   bash scripts/fuzz.sh 600 convert   one target only
# A target that breaks an invariant or crashes stops the run; its input is kept in
# build/fuzz/findings/<target>/ and printed as base64, ready to become a unit test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
ctest --preset fuzz --timeout 120

IFS=';' read -r -a targets < build/fuzz/fuzz_targets.txt || true # one line, no line feed
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets were configured" >&2; exit 1; }
if [ $# -ge 2 ]; then
    targets=("$2")
fi
if [ $# -ge 1 ]; then
    per_target=$1
else
    per_target=$((150 / ${#targets[@]}))
    [ "$per_target" -lt 10 ] && per_target=10
fi

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=build/fuzz/work
status=0
for target in "${targets[@]}"; do
    binary=build/fuzz/tests/fuzz/fuzz_$target
    corpus=$work/corpus/$target
    findings=build/fuzz/findings/$target
    mkdir -p "$corpus" "$findings"
    # The run's corpus grows in the build tree; the committed seeds stay small.
    if [ -d "tests/fuzz/corpus/$target" ]; then
        cp -n tests/fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
    fi
    log=$work/$target.log
    echo "fuzz_$target: ${per_target}s"
    if "$binary" -max_total_time="$per_target" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done' "$log" | tail -1
    else
        status=1
        echo "fuzz_$target FAILED; the input is in $findings/" >&2
        grep -E -A12 'invariant broken|ERROR: (Address|Leak|libFuzzer)|runtime error' "$log" | head -40 >&2
        grep -E '^Base64:' "$log" >&2 || true
    fi
done
exit $status
