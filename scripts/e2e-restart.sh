#!/usr/bin/env bash
# End to end, with Zephrin itself: kill -9 right after a bet, then a restart inside the same
# period (its clock moved back by faketime, so the bet mark of that period comes again) must
# enter no second bet for the issue. Checked against the betting page's own record in Chromium.
#   bash scripts/e2e-restart.sh [BUILD_DIR]      (exit 77: skipped, a tool is missing)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/dev}" && pwd)
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1
for tool in Xvfb chromium xdotool jq curl; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -f "$faketime_lib" ] || { echo "skipped: faketime is missing"; exit 77; }
[ -x "$build/src/app/zephrin" ] || { echo "skipped: zephrin is not built"; exit 77; }

out=$(mktemp -d "${TMPDIR:-/tmp}/zephrin-restart.XXXXXX")
chmod 700 "$out"
pids=()
. "$top/scripts/lib/zephrin.sh"
cleanup() {
    if [ "${keep:-}" = 1 ]; then end_and_remove ""; else end_and_remove "$out"; fi
}
trap cleanup EXIT
say() { echo "restart: $*"; }
fail() { say "FAILED: $*"; keep=1; say "logs in $out"; exit 1; }

export XDG_RUNTIME_DIR="$out/runtime" XDG_STATE_HOME="$out/xdg-state"
mkdir -m 700 "$XDG_RUNTIME_DIR"
. "$top/scripts/lib/xvfb.sh"
start_xvfb "$out"

start_sandbox "$build/tools/sandbox/tessaly-sandbox" "$out" || fail "the sandbox did not start"
pages=$sandbox_pages

# Zephrin from a folder of its own, with its zephrin.ini and settings file beside it.
bin="$out/bin"
mkdir "$bin"
cp "$build/src/app/zephrin" "$bin/"
write_ini() { zephrin_ini "$sandbox_ca" "traceFile=$1" >"$bin/zephrin.ini"; }

start_chromium "$out"
page_points || fail "the betting page published no layout"
calibrated_settings 1,2,4 >"$bin/shezhi.ini"
curl -sf -H 'Content-Type: application/json' -d '{}' "$pages/bet/reset" >/dev/null

# Starts Zephrin (extra environment first), moves it beside the page and presses 自动. The first
# run takes the page's references at 试点 before; the restart loads them from the state folder,
# so its 自动 starts checked without asking.
start_zephrin() {
    local run=$1
    shift
    env "$@" "$bin/zephrin" >>"$out/zephrin.log" 2>&1 &
    zpid=$!
    pids+=($zpid)
    wid=$(zephrin_shown "$zpid" "$out/zephrin.log" "$run") || fail "Zephrin showed no window"
    if [ "$run" = 1 ]; then
        take_references "$wid" "$XDG_STATE_HOME/zephrin" clears || fail "试点 took no references"
    fi
    press_start "$wid" "$out" || fail "the press on 自动 did not take (run $run)"
}
bets() { curl -sf "$pages/bet/record" | jq '[.events[] | select(.type == "bet")] | length'; }

write_ini "$out/trace1.txt"
start_zephrin 1 TESSALY_RUN=first
say "first run (pid $zpid): waiting for its bet"
for _ in $(seq 900); do [ "$(bets)" -ge 1 ] && break; sleep 0.1; done
[ "$(bets)" -eq 1 ] || fail "no bet reached the page"
kill -9 "$zpid"
killed_at=$(date +%S)
say "bet on the page; Zephrin killed with SIGKILL at second $killed_at"
journal=$(cat "$XDG_STATE_HOME"/zephrin/bets-*.txt 2>/dev/null || true)
[ "$(printf '%s\n' "$journal" | awk -F'\t' '$7 ~ /^bet/ { n++ } END { print n + 0 }')" -eq 1 ] || fail "the journal does not hold the bet: $journal"
issue=$(printf '%s' "$journal" | head -n1 | cut -f3)
say "journal: $(printf '%s' "$journal" | tr '\t\r' ' ' | head -n1)"

# The restart: the clock 22 s back, so the same period's bet mark 0:35 lies ahead again.
write_ini "$out/trace2.txt"
start_zephrin 2 FAKETIME=-22 FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$faketime_lib"
say "second run (pid $zpid) on a clock 22 s back; waiting past its bet mark"
for _ in $(seq 400); do [ "$(trace_count "$out/trace2.txt" 0:35)" -ge 1 ] && break; sleep 0.1; done
[ "$(trace_count "$out/trace2.txt" 0:35)" -ge 1 ] || fail "the second run's bet trigger never reached its mark"
sleep 6 # an entry would have clicked the bet button by now
[ "$(bets)" -eq 1 ] || fail "a second bet reached the page for issue $issue"
lines=$(cat "$XDG_STATE_HOME"/zephrin/bets-*.txt | grep -c "$issue")
[ "$lines" -eq 1 ] || fail "the journal holds $lines lines for issue $issue"
say "ok: the trigger of the restarted program ran at 0:35 and entered no second bet for $issue"

# The stop hot key between entries stops automatic mode: its free-point click of 0:47 stays away.
frees() { curl -sf "$pages/bet/record" | jq '[.events[] | select(.type == "click" and .target == "free")] | length'; }
before=$(frees)
xdotool key ctrl+alt+Pause
sleep 10 # past the second run's mark 0:47
[ "$(frees)" -eq "$before" ] || fail "automatic mode clicked the free point after the stop hot key"
say "ok: the stop hot key ended automatic mode (no free-point click at 0:47)"
