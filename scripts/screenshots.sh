#!/usr/bin/env bash
# The user guide's screenshots, made from the program itself: Zephrin under a private Xvfb beside
# the sandbox's betting page in Chromium, brought into each state the guide shows, and shot.
#
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]     (defaults build/dev and docs/img)
#
# The states: the first start without a settings file (its message, under the title the window
# has: without a window manager there is no title bar, so the script draws one), the calibrated
# window with its history downloaded and the same with the guide's numbers drawn on its regions,
# the point capture under way, the betting page, 试点 asking before it takes the page's references
# and the page with a digit selected while it takes them, automatic mode running (checked),
# automatic mode ended by the emergency stop key, and the backtest's equity fan over a day of the
# sandbox's draws.
#
# Every state is checked before it is shot (the window is there and stands beside the page,
# Zephrin got its draws from the sandbox, a press took), and a shot that cannot be made fails the
# script; what a picture shows is not compared with an older one. The pictures are made small
# (the window alone, at most 64 colours) so they can be committed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/dev}" && pwd)
out=${2:-$top/docs/img}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The stored key is read at start-up: without a session bus and keyring that read would show a
# box of its own in front of every state. The services script gives a private pair.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${TESSALY_SCREENSHOTS_NESTED:-}" ]; then
    TESSALY_SCREENSHOTS_NESTED=1 exec bash "$top/scripts/with-services.sh" bash "$0" "$build" "$out"
fi

say() { echo "screenshots: $*"; }
for tool in Xvfb xdotool import convert chromium curl jq fc-match; do
    command -v "$tool" >/dev/null || { say "FAILED: $tool is not installed"; exit 1; }
done
zephrin_bin=$build/src/app/zephrin
sandbox_bin=$build/tools/sandbox/tessaly-sandbox
backtest_bin=$build/src/cli/zephrin-backtest
for bin in "$zephrin_bin" "$sandbox_bin" "$backtest_bin"; do
    [ -x "$bin" ] || { say "FAILED: $bin is not built"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-shots.XXXXXX")
chmod 700 "$work"
pids=()
zpid=""
. "$top/scripts/lib/zephrin.sh"
cleanup() {
    end_and_remove "$work"
}
trap cleanup EXIT
fail() {
    say "FAILED: $*"
    import -window root "$out/failed.png" 2>/dev/null && say "the screen at the failure: $out/failed.png"
    if [ -f "$work/zephrin.log" ]; then
        echo "--- zephrin.log"
        cat "$work/zephrin.log"
    fi
    exit 1
}

# A picture as committed: no metadata, at most 64 colours in a palette.
keep() { # SOURCE NAME
    convert "$1" -strip -colors 64 "PNG8:$out/$2.png" || fail "$2.png could not be written"
    [ -s "$out/$2.png" ] || fail "$2.png is empty"
    say "$2.png ($(stat -c %s "$out/$2.png") bytes)"
}
shoot_window() { # WID NAME
    import -window "$1" "$work/$2.png" 2>/dev/null || fail "window $1 could not be shot for $2"
    keep "$work/$2.png" "$2"
}

. "$top/scripts/lib/xvfb.sh"
start_xvfb "$work"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"

# --- The sandbox and its betting page --------------------------------------------------------
start_sandbox "$sandbox_bin" "$work" || fail "the sandbox did not start"
port=$sandbox_port
ca=$sandbox_ca
start_chromium "$work" --lang=zh-CN --accept-lang=zh-CN
page_points || fail "the betting page published no layout"

# Zephrin from a folder of its own, so its settings files are written beside it.
bin="$work/bin"
mkdir "$bin"
cp "$zephrin_bin" "$bin/"
# TESSALY_SCREENSHOTS_DRAW_SERVICE names another draw service: the test of the script itself
# gives one that does not answer, and the script must fail instead of shooting error lines.
zephrin_ini "$ca" "$(sandbox_site_lines)" notify=0 |
    sed "s|^drawServiceBaseUrl=.*|drawServiceBaseUrl=${TESSALY_SCREENSHOTS_DRAW_SERVICE:-https://127.0.0.1:$port/}|" \
        >"$bin/zephrin.ini"
start_zephrin() {
    : >"$work/zephrin.log"
    "$bin/zephrin" >>"$work/zephrin.log" 2>&1 &
    zpid=$!
    pids+=("$zpid")
}
stop_zephrin() {
    kill "$zpid" 2>/dev/null || true
    wait "$zpid" 2>/dev/null || true
    zpid=""
}
# A picture of the whole of control NAME, to tell whether its content changed.
region_shot() { # WID NAME FILE
    local wx wy cx cy w h
    read -r wx wy < <(window_origin "$1")
    read -r cx cy < <(control_point "$2")
    read -r _ _ w h _ <<<"$(layout_row "$2")"
    xdotool mousemove --sync 1270 790
    sleep 0.2
    import -window root -crop "${w}x${h}+$((wx + cx - w / 2))+$((wy + cy - h / 2))" "$3" 2>/dev/null
}

# --- 1. The first start: no settings file yet ------------------------------------------------
start_zephrin
box=$(zephrin_window "$zpid") || fail "the first start showed no window"
title=$(xdotool getwindowname "$box" 2>/dev/null || true)
[ "$title" = "越南河内一分彩设置" ] || fail "the first window is \"$title\", not the missing-settings message"
sleep 0.5
import -window "$box" "$work/first-start-box.png" 2>/dev/null || fail "the message could not be shot"
# No window manager, no title bar: the title the window carries, drawn above it as a bar.
cjk=$(fc-match -f '%{file}' 'WenQuanYi Zen Hei:lang=zh-cn')
[ -f "$cjk" ] || fail "no Chinese font for the title bar"
convert "$work/first-start-box.png" -background '#3c6eb4' -gravity north -splice 0x24 \
    -font "$cjk" -pointsize 13 -fill white -gravity northwest -annotate +8+4 "$title" \
    "$work/first-start.png" || fail "the title bar could not be drawn"
keep "$work/first-start.png" first-start
stop_zephrin

# --- 2. The calibrated window ----------------------------------------------------------------
# The settings file of lottery 0 as the point capture writes it for this page, with the guide's
# stake sequence.
calibrated_settings 1,2,4,8,16,32,64 >"$bin/shezhi.ini"
served_before=$(sandbox_draws_served)
[ -n "$served_before" ] || fail "the sandbox gives no count of the draws it served"
start_zephrin
wid=$(zephrin_window "$zpid") || fail "Zephrin showed no window"
move_beside_page "$wid" || fail "Zephrin's window did not move beside the page"
for _ in $(seq 200); do grep -q 'window shown' "$work/zephrin.log" && break; sleep 0.1; done
grep -q 'window shown' "$work/zephrin.log" || fail "Zephrin's window was not shown"
# No box may stand in front of the calibrated start.
[ "$(xdotool search --pid "$zpid" --onlyvisible 2>/dev/null | wc -l)" -eq 1 ] ||
    fail "the calibrated start shows more than its window"
# The whole window: the ▼ beside the coordinates opens the history and the number choice.
h_small=$(xdotool getwindowgeometry --shell "$wid" | sed -n 's/^HEIGHT=//p')
press_control "$wid" Label33
sleep 1
h_full=$(xdotool getwindowgeometry --shell "$wid" | sed -n 's/^HEIGHT=//p')
[ "$h_full" -gt "${h_small:-0}" ] || fail "the ▼ label did not open the whole window ($h_small -> $h_full)"
# The latest draw at the start came from the sandbox, not an error line in its place.
for _ in $(seq 100); do
    [ "$(sandbox_draws_served)" -gt "$served_before" ] && break
    sleep 0.1
done
[ "$(sandbox_draws_served)" -gt "$served_before" ] ||
    fail "Zephrin got no draw from the sandbox (is its draw service in zephrin.ini reachable?)"
# The history with draws in it: 刷新开奖历史记录 downloads one draw per line (30, a pause of
# 800 ms between two) and shows them when the last has come; then the hot/cold ranking of them.
region_shot "$wid" Ttj "$work/history-empty.png"
served_before=$(sandbox_draws_served)
press_control "$wid" Ctj
depth=30
for _ in $(seq 600); do
    [ "$(sandbox_draws_served)" -ge $((served_before + depth)) ] && break
    sleep 0.1
done
[ "$(sandbox_draws_served)" -ge $((served_before + depth)) ] ||
    fail "刷新开奖历史记录 got $(($(sandbox_draws_served) - served_before)) of $depth draws from the sandbox"
shown=""
for _ in $(seq 20); do
    sleep 0.5
    region_shot "$wid" Ttj "$work/history.png"
    if differs "$work/history-empty.png" "$work/history.png"; then
        shown=1
        break
    fi
done
[ -n "$shown" ] || fail "the history box stayed empty after 刷新开奖历史记录"
press_control "$wid" Cshuahao
sleep 1
xdotool mousemove --sync 1270 790
sleep 1
shoot_window "$wid" window

# The same with the numbers of the guide's list on its regions: at the top left of each one.
# NUMBER CONTROL (a control of the layout table; Tww and Lb are control arrays, placed here).
regions=(
    "1 Label2" "2 Label1" "3 Label3" "4 Text2" "5 Check1" "6 Tyczq" "7 Text4" "8 Tbts" "9 Combo1"
    "10 Text6" "11 Tjiangjin" "12 Textshang" "13 cmdtest" "14 Lb" "15 Label18" "16 Label14" "17 Tww"
    "18 Cmdqudian" "19 Tbt" "20 Twj" "21 Texcha" "22 Txtcishu" "23 Combo2" "24 Texshu" "25 Txtkey"
    "26 CmdSave" "27 Label5" "28 Ttj" "29 Text1" "30 Rlengre" "31 Check2" "32 Check3" "33 Check5"
    "34 Txuanhaojiange" "35 Tnew" "36 Frame4" "37 Label33" "37 Label34" "38 Label17" "39 Label16"
    "40 Label37"
)
corner() { # CONTROL: its top left inside the window, "X Y" (left of it for a label of one sign)
    local row x y w h parent px=0 py=0
    case "$1" in
    Tww) row="46 16 58 20 F2" ;;
    Lb) row="464 16 24 24 F1" ;;
    *) row=$(layout_row "$1") ;;
    esac
    [ -n "$row" ] || return 1
    read -r x y w h parent <<<"$row"
    while [ "$parent" != W ]; do
        local fx fy
        read -r fx fy _ _ parent <<<"$(layout_row "Frame${parent#F}")"
        px=$((px + fx))
        py=$((py + fy))
    done
    if [ "$w" -le 16 ]; then
        echo "$((px + x - 10)) $((py + y + h / 2))"
    else
        echo "$((px + x)) $((py + y))"
    fi
}
draw=()
for entry in "${regions[@]}"; do
    read -r n name <<<"$entry"
    read -r x y < <(corner "$name") || fail "no place for $name in the layout table"
    # A red disc with the number in white, half over the region's corner.
    x=$((x + 2))
    y=$((y + 2))
    draw+=(-fill '#d01010' -stroke white -strokewidth 1 -draw "circle $x,$y $((x + 8)),$y")
    draw+=(-stroke none -fill white -annotate "+$((x - (n > 9 ? 7 : 3)))+$((y + 4))" "$n")
done
convert "$work/window.png" -font DejaVu-Sans-Bold -pointsize 10 "${draw[@]}" "$work/window-annotated.png" ||
    fail "the numbers could not be drawn on the window"
keep "$work/window-annotated.png" window-annotated

# --- 3. The betting page ---------------------------------------------------------------------
import -window root -crop 600x460+0+0 "$work/betting-page.png" 2>/dev/null || fail "the page could not be shot"
keep "$work/betting-page.png" betting-page

# --- 4. The point capture under way: its guide, the pointer on the page's digit 0 -------------
press_control "$wid" Cmdqudian
sleep 0.5
IFS=, read -r px py <<<"$(page_point r0d0)"
xdotool mousemove --sync "$px" "$py"
sleep 1
[ "$(xdotool search --pid "$zpid" --onlyvisible 2>/dev/null | wc -l)" -ge 2 ] ||
    fail "取点 showed no guide window"
# The page and the window, and under them the bottom of the screen, where the guide shows (in the
# corner away from the pointer).
import -window root "$work/screen.png" 2>/dev/null || fail "the capture could not be shot"
convert "$work/screen.png" \( -clone 0 -crop 1280x480+0+0 +repage \) \( -clone 0 -crop 1280x44+0+756 +repage \) \
    -delete 0 -append "$work/point-capture.png" || fail "the capture's picture could not be put together"
keep "$work/point-capture.png" point-capture
# Esc ends the capture and puts every box back.
xdotool key Escape
sleep 1
[ "$(xdotool search --pid "$zpid" --onlyvisible 2>/dev/null | wc -l)" -eq 1 ] ||
    fail "Esc did not end the point capture"

# --- 5. 试点 takes the page's references -------------------------------------------------------
# Its notice in front of the window beside the page, then the page while a digit stands selected
# between its two clicks (the page's record tells of the click); the rest answered as a user does.
digit_clicks() { curl -sf "$sandbox_pages/bet/record" | jq '[.events[] | select(.type == "click" and .target == "digit")] | length'; }
clicks_before=$(digit_clicks) || fail "the page gives no record of its clicks"
press_control "$wid" Cmdshidian
await_box 试点 20 >/dev/null || fail "试点 asked nothing before taking the references"
sleep 0.5
import -window root -crop 1280x480+0+0 "$work/references-notice.png" 2>/dev/null || fail "the notice could not be shot"
keep "$work/references-notice.png" references-notice
answer_references "$wid" "$XDG_STATE_HOME/zephrin" clears >"$work/references.log" 2>&1 &
answering=$!
selected=""
for _ in $(seq 300); do
    if [ $(($(digit_clicks) - clicks_before)) -ge 1 ]; then
        import -window root -crop 1280x480+0+0 "$work/references.png" 2>/dev/null && selected=1
        break
    fi
    sleep 0.02
done
wait "$answering" || fail "the references were not taken: $(cat "$work/references.log")"
[ -n "$selected" ] || fail "试点 clicked no digit of the page"
[ $(($(digit_clicks) - clicks_before)) -ge 20 ] || fail "试点 clicked the page's digits $(($(digit_clicks) - clicks_before)) times, not twice each"
keep "$work/references.png" references

# --- 6. Automatic mode running, checked ------------------------------------------------------
press_start "$wid" "$work" || fail "the press on 自动 did not take"
sleep 1
shoot_window "$wid" automatic

# --- 7. A stop: the emergency stop key ends automatic mode with its line -----------------------
xdotool key ctrl+alt+Pause
stopped=""
for _ in $(seq 10); do
    sleep 0.5
    control_shot "$wid" Cmdzidong "$work/stopped.png"
    if ! differs "$work/before.png" "$work/stopped.png"; then
        stopped=1
        break
    fi
done
[ -n "$stopped" ] || fail "Ctrl+Alt+Pause did not end automatic mode"
shoot_window "$wid" stop
stop_zephrin

# --- 8. The backtest chart -------------------------------------------------------------------
# Yesterday's draws of the sandbox in a store of the script's own, fetched fast (the sandbox is on
# loopback) from the draw service of the zephrin.ini in the user's folder, which the backtest reads
# as Zephrin does; then the guide's sequence at 元 over a few seeds, without limits and without
# the planned number of wins, so every seed plays the whole day.
day=$(date -d yesterday +%F)
mkdir -p "$XDG_CONFIG_HOME/zephrin"
cp "$bin/zephrin.ini" "$XDG_CONFIG_HOME/zephrin/zephrin.ini"
store="$work/draws.sqlite"
served_before=$(sandbox_draws_served)
"$backtest_bin" fetch --lottery 0 --from "$day" --to "$day" --rate 1000 --store "$store" --quiet \
    >"$work/backtest.log" 2>&1 || {
    cat "$work/backtest.log"
    fail "zephrin-backtest could not fill its store from the sandbox"
}
[ "$(sandbox_draws_served)" -ge $((served_before + 1440)) ] ||
    fail "zephrin-backtest got $(($(sandbox_draws_served) - served_before)) of yesterday's 1440 draws"
"$backtest_bin" run --lottery 0 --from "$day" --to "$day" --settings "$bin/shezhi.ini" --set unit=1 \
    --set Textshang=1000000 --set Textxia=1000000 --set Txtcishu=32000 --seeds 40 --store "$store" --png "$work/backtest.png" \
    --quiet >>"$work/backtest.log" 2>&1 || {
    cat "$work/backtest.log"
    fail "zephrin-backtest made no chart"
}
[ -s "$work/backtest.png" ] || fail "zephrin-backtest wrote no chart"
convert "$work/backtest.png" -resize 900x "$work/backtest-small.png" || fail "the chart could not be scaled"
keep "$work/backtest-small.png" backtest
say "done: $out"
