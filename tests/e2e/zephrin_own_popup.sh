#!/usr/bin/env bash
# Zephrin for real with a popup of its own open at the bet mark: in automatic mode, the context
# menu of its 倍投 box (opened by a right click at second 29) in one period, and its 万位定胆
# drop-down (Alt+Down) in the next. Each entry closes the popup and its bet reaches the betting
# page in Chromium; the ledger books exactly the bets the page took, period by period (digits and
# multiplier), and nothing else.
#   tests/e2e/zephrin_own_popup.sh BUILD_DIR      (exit 77: skipped, a tool is missing)
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb chromium xdotool jq curl import compare; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[ -x "$build/src/app/zephrin" ] && [ -x "$build/tools/sandbox/tessaly-sandbox" ] || {
    echo "skipped: zephrin or the sandbox is not built"
    exit 77
}

out=$(mktemp -d "${TMPDIR:-/tmp}/zephrin-popup.XXXXXX")
chmod 700 "$out"
pids=()
. "$top/scripts/lib/zephrin.sh"
at_second() { until [ "$(date +%S)" = "$1" ]; do sleep 0.1; done; }
cleanup() {
    if [ "${keep:-}" = 1 ]; then end_and_remove ""; else end_and_remove "$out"; fi
}
trap cleanup EXIT
say() { echo "own popup: $*"; }
fail() {
    say "FAILED: $*"
    keep=1
    import -window root "$out/failed.png" 2>/dev/null || true
    say "logs and a screenshot in $out"
    exit 1
}

export XDG_RUNTIME_DIR="$out/runtime" XDG_STATE_HOME="$out/xdg-state" XDG_DATA_HOME="$out/xdg-data"
mkdir -m 700 "$XDG_RUNTIME_DIR"
. "$top/scripts/lib/xvfb.sh"
start_xvfb "$out"
start_sandbox "$build/tools/sandbox/tessaly-sandbox" "$out" || fail "the sandbox did not start"
pages=$sandbox_pages

bin="$out/bin"
mkdir "$bin"
cp "$build/src/app/zephrin" "$bin/"
zephrin_ini "$sandbox_ca" "traceFile=$out/trace.txt" >"$bin/zephrin.ini"
start_chromium "$out"
page_points || fail "the betting page published no layout"
calibrated_settings 1,2,4 >"$bin/shezhi.ini"
curl -sf -H 'Content-Type: application/json' -d '{}' "$pages/bet/reset" >/dev/null

"$bin/zephrin" >>"$out/zephrin.log" 2>&1 &
zpid=$!
pids+=($zpid)
wid=$(zephrin_shown "$zpid" "$out/zephrin.log") || fail "Zephrin showed no window"
# The page's references first, as a user takes them at 试点: the run bets checked.
take_references "$wid" "$XDG_STATE_HOME/zephrin" clears || fail "试点 took no references"
press_start "$wid" "$out" || fail "自动 did not take"
xdotool mousemove 1270 790

bets() { curl -sf "$pages/bet/record" | jq '[.events[] | select(.type == "bet")] | length'; }
# The first period of automatic mode stakes nothing: the popups wait for its first bet, which
# counts in the ledger's comparison as well.
for _ in $(seq 1000); do [ "$(bets)" -ge 1 ] && break; sleep 0.1; done
[ "$(bets)" -ge 1 ] || fail "no first bet reached the page"
# Zephrin's windows on the screen: the main window, and a popup while one is open.
shown() { xdotool search --pid "$zpid" --onlyvisible 2>/dev/null | wc -l; }
read -r wx wy < <(window_origin "$wid")

# A period's bet mark is 0:35; the popup opens at second 30, after the free point's click of 0:25.
open_popup() {
    case $1 in
    menu)
        read -r cx cy < <(control_point Text4)
        xdotool mousemove --sync "$((wx + cx))" "$((wy + cy))" click 3
        ;;
    list)
        read -r cx cy < <(control_point Combo1)
        xdotool mousemove --sync "$((wx + cx))" "$((wy + cy))" click 1
        sleep 0.3
        xdotool key alt+Down
        ;;
    esac
    xdotool mousemove 1270 790
    sleep 0.5
}

for popup in menu list; do
    at_second 29
    before=$(bets)
    open_popup "$popup"
    [ "$(shown)" -ge 2 ] || fail "the $popup did not open"
    say "$popup open at $(date +%T); waiting for the bet of 0:35"
    at_second 45
    [ "$(bets)" -eq "$((before + 1))" ] || fail "the page holds $(bets) bets after the $popup, not $((before + 1))"
    [ "$(shown)" -eq 1 ] || fail "the $popup is still open after the entry"
    say "ok: the $popup was closed and the page took the bet"
done

# The second bet is settled at 0:11 of the next period.
at_second 20
ledger=$(cat "$XDG_DATA_HOME"/zephrin/ledger/*.csv 2>/dev/null | grep -v '^lottery,' || true)
booked=$(awk -F, '$10 != "0.0000" { print $6 " " $8 + 0 }' <<<"$ledger")
taken=$(curl -sf "$pages/bet/record" |
    jq -r '.events[] | select(.type == "bet") | ([.rows[] | .[]] | map(tostring) | join("")) + " " + .multiplier')
# The digits in ascending order, as either side may list them in the order clicked.
norm() { while read -r digits multiple; do echo "$(fold -w1 <<<"$digits" | sort | tr -d '\n') $multiple"; done; }
booked=$(norm <<<"$booked")
taken=$(norm <<<"$taken")
say "page: $(tr '\n' ';' <<<"$taken")  ledger: $(tr '\n' ';' <<<"$booked")"
[ -n "$booked" ] || fail "the ledger booked nothing"
[ "$(sort <<<"$booked")" = "$(sort <<<"$taken")" ] || fail "the ledger's bookings are not the page's bets"
say "ok: the ledger books exactly the page's bets"
