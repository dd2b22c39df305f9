#!/usr/bin/env bash
# The first run: installs what is missing (Debian, as root), builds everything, starts the
# sandbox (the draw service, the betting page) on loopback, writes zephrin.ini and a calibrated
# settings file beside Zephrin, and opens Zephrin against them.
#
# With a display, Zephrin opens on it and the demo ends when its window is closed. Without one,
# it starts Xvfb and Chromium with the betting page, lets Zephrin bet in automatic mode for
# DEMO_PERIODS periods (3 by default), and leaves screenshots and the records text in a folder
# it names at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
periods=${DEMO_PERIODS:-3}

bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"

bin=build/release/src/app
sandbox_bin=build/release/tools/sandbox/tessaly-sandbox
if [ ! -x "$bin/zephrin" ]; then
    echo "Zephrin's window is not built (is qt6-base-dev installed?)" >&2
    exit 1
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/zephrin-demo.XXXXXX")
state="$out/state"
mkdir -m 700 "$state"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$state"
}
trap cleanup EXIT
say() { echo "demo: $*"; }

# --- The sandbox --------------------------------------------------------------------------------
ini="$bin/zephrin.ini"
if [ -x "$sandbox_bin" ]; then
    "$sandbox_bin" --exit-with-parent --state-dir "$state/sandbox" >"$state/sandbox.out" 2>"$out/sandbox.log" &
    pids+=($!)
    for _ in $(seq 200); do grep -qx ready "$state/sandbox.out" 2>/dev/null && break; sleep 0.05; done
    grep -qx ready "$state/sandbox.out" || { say "the sandbox did not start, see $out/sandbox.log"; exit 1; }
    port=$(sed -n 's/^port=//p' "$state/sandbox.out")
    page_port=$(sed -n 's/^page_port=//p' "$state/sandbox.out")
    ca=$(sed -n 's/^ca=//p' "$state/sandbox.out")
    cp "$ca" "$out/sandbox-ca.pem"
    pages="http://127.0.0.1:$page_port"
    cat >"$ini" <<INI
# Written by scripts/demo.sh: Zephrin against the sandbox on loopback.
drawServiceBaseUrl=https://127.0.0.1:$port/
drawServiceWebUrl=https://127.0.0.1:$port
caFile=$out/sandbox-ca.pem
defaultAccessKey=K0c4f1b7e3a5b9f
platformBaseUrl=$pages
platformHomeUrl=$pages/
infoPageUrl=$pages/desk
signUpUrl=$pages/desk
planSiteUrl=$pages/plan
INI
    say "sandbox: draw service https://127.0.0.1:$port/, betting page $pages/bet"
else
    rm -f "$ini"
    say "the sandbox is not built yet: Zephrin runs with its compiled-in addresses"
fi

# --- With a display: the user's desktop -------------------------------------------------------
if [ -n "${DISPLAY:-}" ]; then
    [ -n "${pages:-}" ] && say "open $pages/bet in your browser to bet into the sandbox's page"
    "$bin/zephrin"
    exit 0
fi

# --- Without one: Xvfb, Chromium with the betting page, three periods of automatic betting -----
export XDG_RUNTIME_DIR="$state/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
. scripts/lib/xvfb.sh
start_xvfb "$state"
say "virtual display $DISPLAY"

if [ -n "${pages:-}" ] && command -v chromium >/dev/null; then
    mkdir -p "$state/chrome-home" "$state/chrome-tmp"
    flags=(--app="$pages/bet" --window-position=0,0 --window-size=600,460 --user-data-dir="$state/chrome"
           --no-first-run --no-default-browser-check --disable-background-networking
           --disable-component-update --disable-sync --disable-default-apps --password-store=basic
           --disable-features=Translate --lang=zh-CN)
    [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox --test-type)
    HOME="$state/chrome-home" TMPDIR="$state/chrome-tmp" chromium "${flags[@]}" >"$state/chromium.log" 2>&1 &
    pids+=($!)
    # The page publishes its buttons' screen points once it is laid out.
    points=""
    for _ in $(seq 200); do
        points=$(curl -sf "$pages/bet/layout?format=points" 2>/dev/null || true)
        [ -n "$points" ] && break
        sleep 0.1
    done
    if [ -n "$points" ]; then
        point() { echo "$points" | sed -n "s/^$1 //p"; }
        pitch=$(curl -sf "$pages/bet/layout" | sed -n 's/.*"rowPitch":\([0-9]*\).*/\1/p')
        # The settings file of lottery 0, calibrated to the page: digit buttons 0-9 of the first
        # row, the multiplier field, the bet button, the plan point, the stake sequence, the
        # digits per bet, the free point, button 10, the row distance and the second plan point.
        {
            for d in 0 1 2 3 4 5 6 7 8 9; do printf '%s\r\n' "$(point r0d$d)"; done
            printf '%s\r\n' "$(point multiplier)" "$(point bet)" "0,0" "1,2,4,8,16,32,64" "5" \
                "$(point free)" "$(point r0d10)" "${pitch:-40}" "0,0"
        } >"$bin/shezhi.ini"
        cp "$bin/shezhi.ini" "$out/shezhi.ini"
        say "calibrated settings written to $bin/shezhi.ini"
    else
        say "the betting page published no layout; Zephrin starts uncalibrated"
    fi
else
    say "no sandbox page or no chromium: Zephrin runs without a betting page"
fi

TESSALY_DEMO_AUTO=1 TESSALY_DEMO_RECORDS="$out/records.txt" "$bin/zephrin" >"$out/zephrin.log" 2>&1 &
zpid=$!
pids+=($zpid)
# Beside the page, not over it: the window is topmost and would catch the clicks.
for _ in $(seq 200); do
    wid=$(xdotool search --pid "$zpid" --onlyvisible 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "${wid:-}" ] && xdotool windowmove "$wid" 620 0 || true
say "Zephrin runs (pid $zpid); $periods periods of automatic betting, about $((periods * 60 + 20)) s"

shoot() { import -window root "$out/$1.png" 2>/dev/null || true; }
sleep 5
shoot 00-start
for ((p = 1; p <= periods; p++)); do
    sleep 60
    kill -0 "$zpid" 2>/dev/null || { say "Zephrin ended early, see $out/zephrin.log"; break; }
    shoot "$(printf '%02d-period' "$p")"
done
sleep 2
[ -n "${pages:-}" ] && curl -sf "$pages/bet/record" >"$out/bet-record.json" 2>/dev/null || true
say "screenshots, records text and logs are in $out"
ls "$out"
trap - EXIT
cleanup
