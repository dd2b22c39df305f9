#!/usr/bin/env bash
# The user guide's screenshots, made from the program itself: Zephrin under a private Xvfb beside
# the sandbox's betting page in Chromium, brought into each state the guide shows, and shot.
#
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]     (defaults build/dev and docs/img)
#
# The states: the first start without a settings file (its message), the calibrated window and
# the same with the guide's numbers drawn on its regions, the point capture under way, the
# betting page, automatic mode running, and automatic mode ended by the emergency stop key. The
# backtest chart is added when zephrin-backtest is built (a "skipped" line otherwise, a failure
# with TESSALY_SCREENSHOTS_BACKTEST=1).
#
# Every state is checked before it is shot (the window is there, a press took), and a shot that
# cannot be made fails the script; what a picture shows is not compared with an older one. The
# pictures are made small (the window alone, at most 64 colours) so they can be committed.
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
for tool in Xvfb xdotool import convert chromium curl jq; do
    command -v "$tool" >/dev/null || { say "FAILED: $tool is not installed"; exit 1; }
done
zephrin_bin=$build/src/app/zephrin
sandbox_bin=$build/tools/sandbox/tessaly-sandbox
for bin in "$zephrin_bin" "$sandbox_bin"; do
    [ -x "$bin" ] || { say "FAILED: $bin is not built"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-shots.XXXXXX")
chmod 700 "$work"
pids=()
zpid=""
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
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
"$sandbox_bin" --exit-with-parent --state-dir "$work/sandbox" >"$work/sandbox.out" 2>"$work/sandbox.log" &
pids+=($!)
for _ in $(seq 200); do grep -qx ready "$work/sandbox.out" 2>/dev/null && break; sleep 0.05; done
grep -qx ready "$work/sandbox.out" || fail "the sandbox did not start"
port=$(sed -n 's/^port=//p' "$work/sandbox.out")
page_port=$(sed -n 's/^page_port=//p' "$work/sandbox.out")
ca=$(sed -n 's/^ca=//p' "$work/sandbox.out")
pages="http://127.0.0.1:$page_port"

mkdir -p "$work/chrome-home" "$work/chrome-tmp" "$work/chrome/Default"
# A browser in another language than the page's offers to translate it, over the page's top row.
printf '{"translate":{"enabled":false},"translate_blocked_languages":["zh-CN","zh"]}\n' \
    >"$work/chrome/Default/Preferences"
# shellcheck disable=SC2054 # the commas belong to the flags' values
flags=(--app="$pages/bet" --window-position=0,0 --window-size=600,460 --user-data-dir="$work/chrome"
       --no-first-run --no-default-browser-check --disable-background-networking
       --disable-component-update --disable-sync --disable-default-apps --password-store=basic
       --disable-features=Translate,TranslateUI --lang=zh-CN --accept-lang=zh-CN)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox --test-type)
HOME="$work/chrome-home" TMPDIR="$work/chrome-tmp" chromium "${flags[@]}" >"$work/chromium.log" 2>&1 &
pids+=($!)
points=""
for _ in $(seq 300); do
    points=$(curl -sf "$pages/bet/layout?format=points" 2>/dev/null || true)
    [ -n "$points" ] && break
    sleep 0.1
done
[ -n "$points" ] || fail "the betting page published no layout"
point() { echo "$points" | sed -n "s/^$1 //p"; }
pitch=$(curl -sf "$pages/bet/layout" | jq -r '.rowPitch')

# Zephrin from a folder of its own, so its settings files are written beside it.
bin="$work/bin"
mkdir "$bin"
cp "$zephrin_bin" "$bin/"
cat >"$bin/zephrin.ini" <<INI
drawServiceBaseUrl=https://127.0.0.1:$port/
drawServiceWebUrl=https://127.0.0.1:$port
caFile=$ca
platformBaseUrl=$pages
platformHomeUrl=$pages/
notify=0
INI

. "$top/scripts/lib/zephrin.sh"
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
# The window's place on the screen, "X Y".
window_origin() {
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$1") || return 1
    echo "$(sed -n 's/^X=//p' <<<"$geometry") $(sed -n 's/^Y=//p' <<<"$geometry")"
}
# A small picture of control NAME (its centre, 36 x 24), to tell whether a press took.
control_shot() { # WID NAME FILE
    local wx wy cx cy
    read -r wx wy < <(window_origin "$1")
    read -r cx cy < <(control_point "$2")
    xdotool mousemove --sync 1270 790
    sleep 0.5
    import -window root -crop "36x24+$((wx + cx - 18))+$((wy + cy - 12))" "$3" 2>/dev/null
}
differs() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != 0 ]; }

# --- 1. The first start: no settings file yet ------------------------------------------------
start_zephrin
box=$(zephrin_window "$zpid") || fail "the first start showed no window"
title=$(xdotool getwindowname "$box" 2>/dev/null || true)
[ "$title" = "越南河内一分彩设置" ] || fail "the first window is \"$title\", not the missing-settings message"
sleep 0.5
shoot_window "$box" first-start
stop_zephrin

# --- 2. The calibrated window ----------------------------------------------------------------
# The settings file of lottery 0 as the point capture writes it for this page: digit buttons 0-9
# of the 万位 row, the multiplier field, the bet button, the plan point, the stake sequence, the
# digits per bet, the free point, button 10, the row distance and the second plan point.
{
    for d in 0 1 2 3 4 5 6 7 8 9; do printf '%s\r\n' "$(point r0d$d)"; done
    printf '%s\r\n' "$(point multiplier)" "$(point bet)" "0,0" "1,2,4,8,16,32,64" "5" \
        "$(point free)" "$(point r0d10)" "$pitch" "0,0"
} >"$bin/shezhi.ini"
start_zephrin
wid=$(zephrin_window "$zpid") || fail "Zephrin showed no window"
# Beside the page, not over it: the window is topmost and would catch the clicks.
xdotool windowmove --sync "$wid" 620 0 || true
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
    "34 Txuanhaojiange" "35 Tnew" "36 Frame4" "37 Label33"
)
corner() { # CONTROL: its top left inside the window, "X Y"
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
    echo "$((px + x)) $((py + y))"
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

# --- 4. The point capture under way: its guide, the pointer on the page's digit 3 -------------
press_control "$wid" Cmdqudian
sleep 0.5
IFS=, read -r px py <<<"$(point r0d0)"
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

# --- 5. Automatic mode running ---------------------------------------------------------------
control_shot "$wid" Cmdzidong "$work/idle.png"
pressed=""
for _ in 1 2 3; do
    press_control "$wid" Cmdzidong
    control_shot "$wid" Cmdzidong "$work/running.png"
    if differs "$work/idle.png" "$work/running.png"; then
        pressed=1
        break
    fi
    sleep 1
done
[ -n "$pressed" ] || fail "the press on 自动 did not take"
sleep 1
shoot_window "$wid" automatic

# --- 6. A stop: the emergency stop key ends automatic mode with its line -----------------------
xdotool key ctrl+alt+Pause
stopped=""
for _ in $(seq 10); do
    sleep 0.5
    control_shot "$wid" Cmdzidong "$work/after.png"
    if ! differs "$work/idle.png" "$work/after.png"; then
        stopped=1
        break
    fi
done
[ -n "$stopped" ] || fail "Ctrl+Alt+Pause did not end automatic mode"
shoot_window "$wid" stop
stop_zephrin

# --- 7. The backtest chart, once the backtest is built ------------------------------------------
backtest=$(find "$build" -type f -name zephrin-backtest -perm -u+x 2>/dev/null | head -n1 || true)
if [ -z "$backtest" ] && [ -n "${TESSALY_SCREENSHOTS_BACKTEST:-}" ]; then
    fail "zephrin-backtest is not built, and TESSALY_SCREENSHOTS_BACKTEST asks for its chart"
elif [ -z "$backtest" ]; then
    say "skipped: backtest.png (zephrin-backtest is not built)"
else
    # A day of the sandbox's draws in a store of the script's own (the draw service of the
    # zephrin.ini in the user's folder, which the backtest reads like Zephrin), then the run.
    day=$(date -d yesterday +%F)
    mkdir -p "$XDG_CONFIG_HOME/zephrin"
    cp "$bin/zephrin.ini" "$XDG_CONFIG_HOME/zephrin/zephrin.ini"
    store="$work/draws.sqlite"
    "$backtest" fetch --lottery 0 --from "$day" --to "$day" --rate 200 --store "$store" --quiet \
        >"$work/backtest.log" 2>&1 || {
        cat "$work/backtest.log"
        fail "zephrin-backtest could not fill its store from the sandbox"
    }
    "$backtest" run --lottery 0 --from "$day" --to "$day" --settings "$bin/shezhi.ini" --seeds 200 \
        --store "$store" --png "$work/backtest.png" --quiet >>"$work/backtest.log" 2>&1 || {
        cat "$work/backtest.log"
        fail "zephrin-backtest made no chart"
    }
    keep "$work/backtest.png" backtest
fi
say "done: $out"
