#!/usr/bin/env bash
# Zephrin for real: its window under X beside the sandbox's betting page in Chromium. The user
# presses 取点 with a pointer click, points at each button of the page and presses F8 (xdotool,
# through XTest), lets the end of the capture take the page's references (its boxes answered with
# the keys, without a bet), then presses 保存设置: the settings file must hold the page's own
# centres of its buttons (within 2 px). Then 自动, checked: the next period's bet must reach the
# page on those points.
#   tests/e2e/zephrin_point_capture.sh BUILD_DIR
# Exit 77 (skipped) when a tool it needs is missing.
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
for tool in chromium xdotool jq curl Xvfb import compare; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$build/src/app/zephrin" ] && [ -x "$build/tools/sandbox/tessaly-sandbox" ] || {
    echo "skipped: zephrin or the sandbox is not built"
    exit 77
}

work=$(mktemp -d /tmp/tessaly-capture.XXXXXX)
chmod 700 "$work"
pids=()
. "$top/scripts/lib/zephrin.sh"
cleanup() {
    end_and_remove "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    if [ -n "${TESSALY_E2E_SHOTS:-}" ]; then
        import -window root "$TESSALY_E2E_SHOTS/point-capture-failed.png" 2>/dev/null || true
        cp "$work/zephrin.log" "$TESSALY_E2E_SHOTS/" 2>/dev/null || true
    fi
    echo "--- zephrin.log"
    cat "$work/zephrin.log" 2>/dev/null || true
    exit 1
}

# A display of our own, so the pointer and the keys belong to this test alone.
. "$top/scripts/lib/xvfb.sh"
start_xvfb "$work"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

start_sandbox "$build/tools/sandbox/tessaly-sandbox" "$work" || fail "the sandbox did not start"
pages=$sandbox_pages

# Zephrin from a folder of its own: its settings files are written beside it.
mkdir "$work/bin"
cp "$build/src/app/zephrin" "$work/bin/"
trace="$work/trace.txt"
zephrin_ini "$sandbox_ca" notify=0 "traceFile=$trace" >"$work/bin/zephrin.ini"

start_chromium "$work"
page_points || fail "the betting page published no layout"
point() { page_point "$1"; }

# A settings file whose points are all wrong, so nothing but the capture can make them right.
{
    for _ in $(seq 13); do printf '1,1\r\n'; done
    printf '%s\r\n' "1,2,4" "5" "1,1" "1,1" "0" "0,0"
} >"$work/bin/shezhi.ini"

mkdir -p "$work/home" "$work/data" "$work/config" "$work/state"
HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
    "$work/bin/zephrin" >"$work/zephrin.log" 2>&1 &
zpid=$!
pids+=($zpid)
wid=$(zephrin_shown "$zpid" "$work/zephrin.log") || fail "Zephrin showed no window"

# --- The capture, as the user does it.
press_control "$wid" Cmdqudian
sleep 0.5
names=(r0d0 r0d1 r0d2 r0d3 r0d4 r0d5 r0d6 r0d7 r0d8 r0d9 r0d10 multiplier bet free r1d0)
# TESSALY_CAPTURE_LATE=1: Zephrin is held still from before the press on r0d1 until the pointer
# is on r0d2, so that it handles that press only then, as a loaded machine may make it do.
late=${TESSALY_CAPTURE_LATE:-}
there=-1 # the point the pointer is on already: a --sync move there waits for a motion that never comes
for i in "${!names[@]}"; do
    IFS=, read -r x y <<<"$(point "${names[$i]}")"
    [ "$i" = "$there" ] || xdotool mousemove --sync "$x" "$y"
    sleep 0.2
    if [ -n "$late" ] && [ "${names[$i]}" = r0d1 ]; then
        kill -STOP "$zpid"
        xdotool key F8
        IFS=, read -r x y <<<"$(point "${names[$((i + 1))]}")"
        xdotool mousemove --sync "$x" "$y"
        kill -CONT "$zpid"
        there=$((i + 1))
        sleep 1
        continue
    fi
    xdotool key F8
    sleep 0.4
done
# The last point ends the capture, which takes the page's references at the new points: Yes to
# its notice, the page clears its row after a bet (Yes), then the box that tells what was found.
answer_references "$wid" "$work/state/zephrin" clears || fail "the references at the end of 取点 were not taken"
# Both looks of all fifty digit buttons (25 x 21 pixels each) were kept, and the page got no bet.
refs="$work/state/zephrin/page-HN60.ref"
[ -f "$refs" ] || fail "the page's references were not kept in the state folder"
[ "$(stat -c %s "$refs")" -ge $((50 * 2 * (4 + 25 * 21 * 3))) ] || fail "the references miss looks: $(stat -c %s "$refs") bytes"
[ "$(curl -sf "$pages/bet/record" | jq '[.events[] | select(.type == "bet")] | length')" = 0 ] ||
    fail "taking the page's references placed a bet"
saved_before=$(stat -c %y "$work/bin/shezhi.ini")
press_control "$wid" CmdSave
for _ in $(seq 300); do
    [ "$(stat -c %y "$work/bin/shezhi.ini")" != "$saved_before" ] && break
    sleep 0.1
done
[ "$(stat -c %y "$work/bin/shezhi.ini")" != "$saved_before" ] || fail "保存设置 did not save the settings file in 30 s"
sleep 0.2 # the file's last bytes

near() { # "x,y" "x,y": within 2 px on both axes
    local ax ay bx by
    IFS=, read -r ax ay <<<"$1"
    IFS=, read -r bx by <<<"$2"
    [ -n "$ax" ] && [ -n "$bx" ] && [ $((ax > bx ? ax - bx : bx - ax)) -le 2 ] && [ $((ay > by ? ay - by : by - ay)) -le 2 ]
}
mapfile -t saved < <(tr -d '\r' <"$work/bin/shezhi.ini")
[ "${#saved[@]}" -ge 19 ] || fail "the settings file has ${#saved[@]} lines"
bad=0
check() { # LINE NAME
    if near "${saved[$(($1 - 1))]}" "$(point "$2")"; then
        echo "ok: line $1 ${saved[$(($1 - 1))]} is $2 $(point "$2")"
    else
        echo "wrong: line $1 ${saved[$(($1 - 1))]} is not $2 $(point "$2")"
        bad=1
    fi
}
for d in 0 1 2 3 4 5 6 7 8 9; do check $((d + 1)) "r0d$d"; done
check 11 multiplier
check 12 bet
check 16 free
check 17 r0d10
IFS=, read -r _ y0 <<<"$(point r0d0)"
IFS=, read -r _ y1 <<<"$(point r1d0)"
step=${saved[17]}
if [ $((step - (y1 - y0))) -ge -2 ] && [ $((step - (y1 - y0))) -le 2 ]; then
    echo "ok: row step $step"
else
    echo "wrong: row step $step, the page's rows are $((y1 - y0)) px apart"
    bad=1
fi
[ "$bad" = 0 ] || fail "the captured points are not the page's"

# --- The next automatic period bets on the captured points.
curl -sf -H 'Content-Type: application/json' -d '{}' "$pages/bet/reset" >/dev/null || fail "the page's record could not be reset"
bet_mark=0:35
marks_before=$(trace_count "$trace" "$bet_mark")
press_start "$wid" "$work" || fail "the press on 自动 did not take"
# A bet with digits: a period whose bet digits were not ready when 自动 was pressed enters an
# empty bet (or none), which says nothing about the points; the next period's does. So the wait
# is for that event, and ends without it only once Zephrin has entered three bets since the
# press (its trace's bet marks), however long the machine took for them.
with_digits='[.events[] | select(.type == "bet" and (.rows[0] | length) > 0)] | length'
record='{"events":[]}'
until=$((SECONDS + 300))
while :; do
    record=$(curl -sf "$pages/bet/record" || echo '{"events":[]}')
    [ "$(jq "$with_digits" <<<"$record")" -ge 1 ] && break
    kill -0 "$zpid" 2>/dev/null || fail "Zephrin ended"
    marks=$(($(trace_count "$trace" "$bet_mark") - marks_before))
    [ "$marks" -lt 3 ] && [ "$SECONDS" -lt "$until" ] || {
        echo "--- the trace since the press"
        tail -n 40 "$trace" 2>/dev/null || true
        fail "no bet with digits reached the page after $marks bet marks since the press on 自动"
    }
    sleep 0.5
done
sleep 0.5 # an event too many would show too
record=$(curl -sf "$pages/bet/record")
# The bet as the page took it, and the digit buttons the clicks of its own entry landed on (the
# clicks since the bet before it): the same digits of the first row, and no click that missed
# every target.
verdict=$(jq -r '
    .events as $e
    | [range(0; $e | length) | select($e[.].type == "bet")] as $bets
    | ([$bets[] | select(($e[.].rows[0] | length) > 0)] | first) as $at
    | if $at == null then "no bet with digits reached the page" else
      ([$bets[] | select(. < $at)] | last // -1) as $before
      | $e[$at] as $bet
      | [$e[($before + 1):$at][] | select(.type == "click")] as $clicks
      | ([$clicks[] | select(.target == "digit" and .row == 0) | .digit] | unique) as $clicked
      | ([$clicks[] | select(.target == "page")] | length) as $missed
      | if ($bet.rows[0] | sort) == $clicked and $missed == 0 and ([$bet.rows[1:][] | length] | add) == 0
        then "ok: bet \($bet.rows[0]) x\($bet.multiplier)"
        else "wrong: bet \($bet.rows) clicked \($clicked) missed \($missed)" end
      end' <<<"$record")
echo "$verdict"
[[ "$verdict" == ok:* ]] || fail "$verdict"
digits=$(jq -r '[.events[] | select(.type == "bet" and (.rows[0] | length) > 0)][0].rows[0]
                | map(tostring) | sort | join(" ")' <<<"$record")
cut -f5 "$work/state"/zephrin/bets-*.txt 2>/dev/null | grep -qx "$digits" ||
    fail "the bet $digits is not in the bet journal of the run's own folder"
echo "passed"
