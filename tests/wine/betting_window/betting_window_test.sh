#!/usr/bin/env bash
# The betting window of the end-to-end test records what reaches it: real pointer clicks and key
# strokes (xdotool through XTest, as Zephrin's would come through Wine) at its published points
# must come back in its log with their places, and the bet with the selected digits of each row
# and the field's text. A stand-in that records wrongly would let the end-to-end test pass on
# a wrong bet. Runs in the caller's prefix and on its display (scripts/wine-tests.sh).
#   bash tests/wine/betting_window/betting_window_test.sh WINDOW_EXE        (label wine)
set -uo pipefail
exe=$1
command -v xdotool >/dev/null || { echo "skipped: xdotool is missing"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "skipped: no display"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/betting-window-test.XXXXXX")
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$out"; }
trap cleanup EXIT
fail() { echo "FAILED: $*"; echo "--- log"; cat "$out/log.txt"; exit 1; }
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

wine "$exe" "$(winpath "$out/log.txt")" "$(winpath "$out/points.txt")" 300 200 >/dev/null 2>&1 &
pid=$!
for _ in $(seq 300); do grep -qx ready "$out/points.txt" 2>/dev/null && break; sleep 0.1; done
grep -qx ready "$out/points.txt" || fail "the window did not show"
point() { sed -n "s/^$1 //p" "$out/points.txt" | tr ',' ' '; }
# The places are the designed ones: the client area at (301, 201) inside its one-pixel border.
[ "$(point r0d0)" = "389 226" ] && [ "$(point r4d10)" = "789 386" ] && [ "$(sed -n 's/^pitch //p' "$out/points.txt")" = 40 ] ||
    fail "points r0d0 $(point r0d0), r4d10 $(point r4d10)"
click() { xdotool mousemove --sync $(point "$1") click 1; sleep 0.15; }

# Row 百位 1, 3, 10; a digit clicked twice is no longer selected; 万位 0.
for p in r2d1 r2d7 r2d3 r2d10 r0d0 r2d7; do click "$p"; done
click multiplier
xdotool key --delay 60 BackSpace ctrl+a 1 2
sleep 0.2
click bet
click free
# After the bet the selection is gone: the next bet holds only what is clicked after it.
click r4d9
click bet
sleep 0.5

log=$(cut -f2- "$out/log.txt")
want=$(printf '%s\n' \
    "click	digit	2	1	429	306" "click	digit	2	7	669	306" "click	digit	2	3	509	306" \
    "click	digit	2	10	789	306" "click	digit	0	0	389	226" "click	digit	2	7	669	306" \
    "click	multiplier	-	-	411	438" \
    "key	8	0	multiplier" "key	17	1	multiplier" "key	65	1	multiplier" "key	49	0	multiplier" "key	50	0	multiplier" \
    "click	bet	-	-	541	438" "bet	0	-	1,3,10	-	-	12" \
    "click	free	-	-	701	490" \
    "click	digit	4	9	749	386" "click	bet	-	-	541	438" "bet	-	-	-	-	9	12")
[ "$log" = "$want" ] || { diff <(echo "$want") <(echo "$log"); fail "the log differs from the clicks and keys made"; }
# Times: wall clock in ms, in the order of the events, within this run.
start=$(($(date +%s%3N) - 60000))
awk -F'\t' -v s="$start" -v e="$(date +%s%3N)" 'NR > 1 && $1 < prev { exit 1 } $1 < s || $1 > e { exit 1 } { prev = $1 }' \
    "$out/log.txt" || fail "the event times are not this run's wall clock in order"
echo "ok: $(grep -c . "$out/log.txt") events recorded as made"
