#!/usr/bin/env bash
# Real-time precision of the cycle: Zephrin (release build) under Xvfb against the sandbox, in
# automatic mode, for ten minutes, with the trace of zephrin.ini switched on. Reports:
#   - the lag from each mark's wall-clock second to the start of its action: p50, p99, max;
#   - marks missed or doubled in the periods the run covered whole;
#   - the CPU the program used over the run (it is idle between actions) and its peak memory.
#   bash scripts/realtime.sh            600 s
#   bash scripts/realtime.sh 120        a shorter run
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-600}

bash scripts/deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs" --target zephrin tessaly-sandbox >/dev/null

bin=build/release/src/app
sandbox_bin=build/release/tools/sandbox/tessaly-sandbox
out=$(mktemp -d "${TMPDIR:-/tmp}/zephrin-realtime.XXXXXX")
state="$out/state"
mkdir -m 700 "$state"
pids=()
. scripts/lib/zephrin.sh
cleanup() {
    end_and_remove ""
    # The files this run wrote beside the program go; the ones that were there come back.
    for f in zephrin.ini shezhi.ini; do
        rm -f "$bin/$f"
        [ -f "$state/saved-$f" ] && mv "$state/saved-$f" "$bin/$f"
    done
    end_and_remove "$state"
}
trap cleanup EXIT
for f in zephrin.ini shezhi.ini; do
    [ -f "$bin/$f" ] && cp "$bin/$f" "$state/saved-$f"
done

"$sandbox_bin" --exit-with-parent --state-dir "$state/sandbox" >"$state/sandbox.out" 2>"$out/sandbox.log" &
pids+=($!)
for _ in $(seq 200); do grep -qx ready "$state/sandbox.out" 2>/dev/null && break; sleep 0.05; done
grep -qx ready "$state/sandbox.out" || { echo "the sandbox did not start, see $out/sandbox.log" >&2; exit 1; }
port=$(sed -n 's/^port=//p' "$state/sandbox.out")
ca=$(sed -n 's/^ca=//p' "$state/sandbox.out")
cp "$ca" "$out/sandbox-ca.pem"
trace="$out/trace.txt"
cat >"$bin/zephrin.ini" <<INI
drawServiceBaseUrl=https://127.0.0.1:$port/
caFile=$out/sandbox-ca.pem
traceFile=$trace
INI

# The settings file of lottery 0: points far from Zephrin's window (the clicks land on the empty
# root window), a stake sequence long enough for any losing streak of ten minutes, five digits.
# A settlement that fails opens a modal box, and the cycle waits for it: nobody is here to close it.
{
    for d in 0 1 2 3 4 5 6 7 8 9; do printf '%s\r\n' "$((900 + 20 * d)),700"; done
    printf '%s\r\n' "900,740" "1100,740" "0,0" "1,2,4,8,16,32,64,128,256,512,1024,2048,4096,8192" "5" \
        "1200,780" "1120,700" "0" "0,0"
} >"$bin/shezhi.ini"

export XDG_RUNTIME_DIR="$state/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
. scripts/lib/xvfb.sh
start_xvfb "$state"

# The ledger files and the bet journal of the run stay in its folder, away from the user's own.
XDG_DATA_HOME="$out/data" XDG_STATE_HOME="$out/xdg-state" "$bin/zephrin" >"$out/zephrin.log" 2>&1 &
zpid=$!
pids+=($zpid)
# Automatic mode as the user starts it: a click on 自动, once the window shows. Its points lie on
# the empty root window, where no page answers a click: there are no references to take, and the
# run bets unchecked, as the user chooses at 自动's question (Yes).
wid=$(zephrin_window "$zpid") || { echo "Zephrin showed no window, see $out/zephrin.log" >&2; exit 1; }
for _ in $(seq 200); do grep -q 'window shown' "$out/zephrin.log" && break; sleep 0.1; done
sleep 1
press_start_unchecked "$wid" "$state" || { echo "自动 did not start unchecked, see $out/zephrin.log" >&2; exit 1; }
echo "Zephrin runs (pid $zpid) for ${seconds}s; trace in $trace"
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$zpid/stat"; }
sleep 15 # start-up
cpu0=$(cpu)
t0=$(date +%s.%N)
sleep "$seconds"
kill -0 "$zpid" 2>/dev/null || { echo "Zephrin ended early, see $out/zephrin.log" >&2; exit 1; }
cpu1=$(cpu)
t1=$(date +%s.%N)
peak_kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$zpid/status")
rss_kb=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$zpid/status")
# The press took when the bets of automatic mode were traced.
[ "$(trace_count "$trace" 0:35)" -gt 0 ] || { echo "no bet in the trace: the press on 自动 did not take" >&2; exit 1; }

# Lag: from the mark's wall-clock second (the latest one at or before the action) to the action.
# Marks are M:SS within a period of the lottery (one minute for lottery 0).
awk '{ split($1, m, ":"); at = (m[1] * 60 + m[2]) * 1000; w = $3;
       lag = (w - at) % 60000; if (lag < 0) lag += 60000; print lag }' "$trace" | sort -n >"$out/lags.txt"
n=$(wc -l <"$out/lags.txt")
pick() { awk -v q="$1" -v n="$n" 'NR == (int(q * (n - 1)) + 1) { print; exit }' "$out/lags.txt"; }
# Missed and doubled: every mark once in each whole period (the first and last are partial).
awk '{ w = $3; period = int(w / 60000); count[period, $1]++; periods[period] = 1; marks[$1] = 1 }
     END { first = -1; last = -1
           for (p in periods) { if (first < 0 || p + 0 < first) first = p + 0; if (p + 0 > last) last = p + 0 }
           missed = 0; doubled = 0; whole = 0
           for (p = first + 1; p < last; p++) { whole++
               for (k in marks) { c = count[p, k] + 0; if (c == 0) missed++; if (c > 1) doubled += c - 1 } }
           nm = 0; for (k in marks) nm++
           printf "%d whole periods, %d marks each: %d missed, %d doubled\n", whole, nm, missed, doubled }' \
    "$trace" | tee "$out/marks.txt"
cpu_pct=$(awk -v a="$cpu0" -v b="$cpu1" -v t="$ticks" -v s="$t0" -v e="$t1" \
    'BEGIN { printf "%.2f", 100 * (b - a) / t / (e - s) }')
{
    echo "actions traced: $n"
    echo "lag ms: p50 $(pick 0.5), p99 $(pick 0.99), max $(tail -n1 "$out/lags.txt")"
    echo "CPU over the run: ${cpu_pct}% of one core; memory: peak ${peak_kb} KiB, now ${rss_kb} KiB"
} | tee "$out/summary.txt"
echo "trace, lags and logs are in $out"
