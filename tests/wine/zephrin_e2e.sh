#!/usr/bin/env bash
# Zephrin.exe end to end under Wine: the sandbox serves the draws on Linux loopback; on a private
# Xvfb display and in a Wine prefix of its own, the betting window of tests/wine/betting_window
# stands in for the betting page, a settings file calibrated to its points and a zephrin.ini
# pointing at the sandbox lie beside Zephrin.exe, 试点 takes the page's references (its boxes
# answered as a user would) and 自动 is pressed by a real pointer click.
# Two whole one-minute periods later the run is checked against what the outside world knows:
# the betting window's log (one bet per period, at betMark, with the digits of the selected row
# and the multiplier of the stake rule; the free-point clicks at 0:03, 0:25 and 0:47) and the
# digits the sandbox published for each issue, which Zephrin's ledger rows must agree with.
#
#   bash tests/wine/zephrin_e2e.sh WINDOWS_BUILD_DIR        (ctest label wine-e2e)
#
# Environment: TESSALY_SANDBOX_BIN (default build/dev/tools/sandbox/tessaly-sandbox),
# TESSALY_E2E_PREFIX (default build/wineprefix-e2e, made when missing and reused),
# TESSALY_E2E_PERIODS (default 2), TESSALY_E2E_KEEP=1 keeps the run's folder,
# TESSALY_E2E_FAULTS (default none): the betting window's faults, one a period after the clean
# ones, in the order given (e.g. "overlay scroll zoom disabled refuse slow-bet"): each is switched
# on at 0:30, before the bet, and off at 0:55; from the last clean period on, 自动 is pressed
# again at 0:55, should a failed check have stopped automatic mode. Those periods are checked by
# check_fault_periods: the window's log and Zephrin's record lines agree, no booking without a
# bet the window took, no bet it took without a booking, and each failed check names its step.
# Writes the real-time figures of the run (mark lag, missed and doubled marks, CPU, memory) to
# the run folder's figures.txt and to standard output. Exit 77: a tool is missing.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$top/build/windows}" && pwd)
sandbox_bin=${TESSALY_SANDBOX_BIN:-$top/build/dev/tools/sandbox/tessaly-sandbox}
prefix=${TESSALY_E2E_PREFIX:-$top/build/wineprefix-e2e}
periods=${TESSALY_E2E_PERIODS:-2}
read -r -a faults <<<"${TESSALY_E2E_FAULTS:-}"

for tool in Xvfb wine wineserver xdotool curl jq; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
window_exe=$build/tests/wine/betting_window/tessaly_wine_betting_window.exe
trust_exe=$build/tests/wine/tessaly_wine_trust.exe
# The build's own program, never a copy of an older tree's (a package's staging folder, a stale target).
zephrin_exe=$build/src/app/Zephrin.exe
[ -f "$zephrin_exe" ] || zephrin_exe=""
for f in "$window_exe" "$trust_exe" "$sandbox_bin"; do
    [ -x "$f" ] || { echo "FAILED: $f is not built"; exit 1; }
done

out=$(mktemp -d "${TMPDIR:-/tmp}/zephrin-wine-e2e.XXXXXX")
chmod 700 "$out"
pids=()
keep=${TESSALY_E2E_KEEP:-}
cleanup() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "$keep" ]; then echo "e2e: the run's files are in $out"; else rm -rf "$out"; fi
}
trap cleanup EXIT
say() { echo "e2e: $*"; }
fail() {
    say "FAILED: $*"
    keep=1
    import -display "$DISPLAY" -window root "$out/failed.png" 2>/dev/null || true
    exit 1
}
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

export WINEDEBUG=-all WINEPREFIX="$prefix"
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A display of its own, larger than the betting window and Zephrin's window side by side: the
# topmost main window must never lie over the points it clicks.
. "$top/scripts/lib/xvfb.sh"
start_xvfb "$out" 1920x1080x24
[ -s "$out/display" ] || fail "Xvfb did not start"

# The prefix: made once; Chinese faces map to WenQuanYi Zen Hei, windows are left unmanaged (no
# window manager runs on the display).
. "$top/scripts/lib/wine.sh"
wine_prefix_boot "$prefix" win64 || fail "wineboot failed for $prefix"
wine_server_start "$prefix" || fail "no server for $prefix"
wine_prefix_settings "$prefix" || fail "the registry of $prefix takes no settings"
# What an earlier run of Zephrin kept in the prefix goes: its settings and key (Roaming) and its
# ledger and bet journal (Local), or a bet of that run counts in this one's stake rule.
rm -rf "$prefix"/drive_c/users/*/AppData/{Local,Roaming}/Zephrin

# --- The sandbox, its CA trusted in the prefix's user roots ------------------------------------
. "$top/scripts/lib/zephrin.sh"
start_sandbox "$sandbox_bin" "$out" || fail "the sandbox did not start"
port=$sandbox_port
ca=$sandbox_ca
wine "$trust_exe" "$(winpath "$ca")" >/dev/null || fail "the sandbox's CA could not be trusted in $prefix"
key=K0c4f1b7e3a5b9f

# --- The betting window ------------------------------------------------------------------------
bw_log="$out/betting.log"
fault_file="$out/fault.txt"
echo none >"$fault_file"
wine "$window_exe" "$(winpath "$bw_log")" "$(winpath "$out/points.txt")" 1340 40 "$(winpath "$fault_file")" \
    >"$out/betting.out" 2>&1 &
pids+=($!)
for _ in $(seq 300); do grep -qx ready "$out/points.txt" 2>/dev/null && break; sleep 0.1; done
grep -qx ready "$out/points.txt" 2>/dev/null || fail "the betting window did not show"
point() { sed -n "s/^$1 //p" "$out/points.txt"; }
pitch=$(point pitch)

if [ -z "$zephrin_exe" ]; then
    say "Zephrin.exe is not built in $build: only the betting window was started"
    exit 77
fi

# --- Zephrin.exe from a folder of its own, its zephrin.ini and settings file beside it ---------
bin="$out/bin"
mkdir "$bin"
cp "$zephrin_exe" "$bin/Zephrin.exe"
trace="$out/trace.txt"
pages=$sandbox_pages
{
    printf '%s\r\n' "drawServiceBaseUrl=https://localhost:$port/" "drawServiceWebUrl=https://localhost:$port" \
        "defaultAccessKey=$key" "platformBaseUrl=$pages" "platformHomeUrl=$pages/" "infoPageUrl=$pages/desk" \
        "signUpUrl=$pages/desk" "planSiteUrl=$pages/plan" "traceFile=$(winpath "$trace")" "notify=0"
} >"$bin/zephrin.ini"
# The settings file of lottery 0: digit buttons 0-9 of the first row, the multiplier field, the bet
# button, the plan point, the stake sequence, the digits per bet, the free point, button 10, the
# row distance and the second plan point.
stakes="1,2,4,8,16,32,64,128,256"
{
    for d in 0 1 2 3 4 5 6 7 8 9; do printf '%s\r\n' "$(point "r0d$d")"; done
    printf '%s\r\n' "$(point multiplier)" "$(point bet)" "0,0" "$stakes" "5" "$(point free)" "$(point r0d10)" \
        "$pitch" "0,0"
} >"$bin/shezhi.ini"

wine "$bin/Zephrin.exe" >"$out/zephrin.log" 2>&1 &
zpid=$!
pids+=($zpid)
wid=""
for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --classname '^zephrin\.exe$' 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || fail "Zephrin.exe showed no window"
sleep 3 # start-up: the settings file, the first draw
. "$top/tests/wine/zephrin_win32_layout.sh"
geometry=$(xdotool getwindowgeometry --shell "$wid") || fail "no geometry of Zephrin's window"
wx=$(sed -n 's/^X=//p' <<<"$geometry")
wy=$(sed -n 's/^Y=//p' <<<"$geometry")
ww=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
wh=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
say "Zephrin's window at ${wx},${wy} size ${ww}x${wh}"
[ $((wx + ww)) -le 1330 ] || [ $((wy)) -ge 380 ] || fail "Zephrin's window lies over the betting window"
import -display "$DISPLAY" -window root "$out/00-start.png" 2>/dev/null || true

# --- The page's references, as a user takes them: 试点 asks to begin, clicks each digit button
# twice, captures the field and the bet button, asks whether the page clears its row after a bet
# (it does) and reports.
answer_box() { # yes|no|ok MS NAME: answers the box that shows within MS ms; its text in $out/NAME
    wine "$window_exe" --answer "$1" "$2" "$(winpath "$out/$3")" >/dev/null 2>&1
}
read -r sx sy < <(zephrin_control_point Cmdshidian) || fail "no screen place of 试点"
# A click that did not take (a loaded machine) is clicked again, as a user would, up to three times;
# each waits 20 s for the box.
asked=""
for try in 1 2 3; do
    xdotool mousemove --sync "$sx" "$sy" click 1
    xdotool mousemove --sync 1900 1060
    answer_box yes 20000 calibrate-begin.txt && asked=yes && break
    say "试点 asked nothing after click $try"
done
[ -n "$asked" ] || fail "试点 did not ask to begin taking the references"
answer_box yes 180000 calibrate-kind.txt || fail "试点 did not ask the page's kind: $(tr '\r\n' '  ' <"$out/calibrate-begin.txt")"
answer_box ok 30000 calibrate-report.txt || fail "试点 gave no report"
say "试点: $(tr '\r\n' '  ' <"$out/calibrate-report.txt")"
grep -q "已取得投注页面的参照" "$out/calibrate-report.txt" || fail "试点 took no usable references"
read -r px py < <(zephrin_control_point Cmdzidong) || fail "no screen place of 自动"
xdotool mousemove --sync "$px" "$py" click 1
pressed_ms=$(date +%s%3N)
sleep 0.5
xdotool mousemove --sync 1900 1060
say "自动 clicked at $px,$py (Zephrin pid $zpid)"

# --- Two whole periods: from the first minute that starts after the press to the settlement of
# the last one's bet (0:11 of the minute after it) and a few seconds more; then a period for
# each fault.
first_minute=$((pressed_ms / 60000 + 1))
end_s=$(((first_minute + periods + ${#faults[@]}) * 60 + 12))
# The window's fault of the period that starts at minute M: on at 0:30, off at 0:55.
fault_at() { # SECOND_OF_EPOCH: the fault to show then, or "none"
    local m=$(($1 / 60 - first_minute - periods)) s=$(($1 % 60))
    if [ "$m" -ge 0 ] && [ "$m" -lt "${#faults[@]}" ] && [ "$s" -ge 30 ] && [ "$s" -lt 55 ]; then
        echo "${faults[$m]}"
    else
        echo none
    fi
}
shown_fault=none
ticks=$(getconf CLK_TCK)
# Zephrin.exe's own process under Wine: the Windows program runs in a Unix process of its name.
# (this prefix's, not another run's).
zephrin_unix_pid() {
    local p
    for p in $(pgrep -f 'Zephrin\.exe' 2>/dev/null); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && { echo "$p"; return; }
    done
}
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }
say "waiting for $periods whole periods${faults[*]:+ and one for each fault: ${faults[*]}} (until $(date -d "@$end_s" +%T))"
pressed_minute=""
while [ "$(date +%s)" -lt "$end_s" ]; do
    kill -0 "$zpid" 2>/dev/null || fail "Zephrin.exe ended early, see $out/zephrin.log"
    now=$(date +%s)
    want=$(fault_at "$now")
    if [ "$want" != "$shown_fault" ]; then
        echo "$want" >"$fault_file"
        say "$(date +%T): the betting window's fault: $want"
        shown_fault=$want
    fi
    # From the last clean period on, 自动 is pressed again at 0:55 of each: a failed check stops
    # automatic mode, and the next fault needs it on. While it runs, 自动 is disabled and the
    # click does nothing. A box it shows (the page to be cleared by hand) is answered.
    if [ "${#faults[@]}" -gt 0 ] && [ $((now % 60)) -ge 55 ] && [ "$((now / 60))" != "$pressed_minute" ] &&
        [ $((now / 60)) -ge $((first_minute + periods - 1)) ]; then
        pressed_minute=$((now / 60))
        answer_box ok 300 "box-$pressed_minute.txt" && say "a box: $(tr '\r\n' '  ' <"$out/box-$pressed_minute.txt")"
        xdotool mousemove --sync "$px" "$py" click 1
        xdotool mousemove --sync 1900 1060
        answer_box ok 1500 "box-$pressed_minute-start.txt" &&
            say "a box at 自动: $(tr '\r\n' '  ' <"$out/box-$pressed_minute-start.txt")"
    fi
    sleep 0.5
done
upid=$(zephrin_unix_pid)
[ -n "$upid" ] || fail "no process of Zephrin.exe"
# Idle CPU: ten seconds of a quiet stretch (0:15 to 0:25 holds no click and no fetch).
until [ "$(date +%S)" = 15 ]; do sleep 0.2; done
c0=$(cpu_of "$upid")
t0=$(date +%s.%N)
sleep 9
c1=$(cpu_of "$upid")
t1=$(date +%s.%N)
idle_cpu=$(awk -v a="$c0" -v b="$c1" -v t="$ticks" -v s="$t0" -v e="$t1" 'BEGIN { printf "%.2f", 100 * (b - a) / t / (e - s) }')
peak_kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$upid/status")
rss_kb=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$upid/status")
import -display "$DISPLAY" -window root "$out/01-end.png" 2>/dev/null || true

# The records box as the window shows it: the text of the control at Text2's place.
read -r tx ty < <(zephrin_control_point Text2) || fail "no screen place of the records box"
wine "$window_exe" --text "$tx" "$ty" "$(winpath "$out/records.txt")" >/dev/null 2>&1 || fail "the records box could not be read"
say "records box: $(tr -d '\r' <"$out/records.txt" | head -n "$((periods + 2))" | tr '\n' '|')"
. "$top/tests/wine/zephrin_e2e_check.sh"
# Both checks run, so that a failed run says all it got wrong.
disagrees=""
check_run "$bw_log" "$out/records.txt" "$first_minute" "$periods" "$stakes" || disagrees="the run disagrees with the outside world"
if [ "${#faults[@]}" -gt 0 ]; then
    check_fault_periods "$bw_log" "$out/records.txt" "$((first_minute + periods))" "${faults[@]}" ||
        disagrees="${disagrees:+$disagrees; }under the window's faults, the run disagrees with what the window took"
fi
[ -z "$disagrees" ] || fail "$disagrees"
figures=$(trace_figures "$trace" "$first_minute" "$periods")
{
    echo "$figures"
    echo "idle CPU of Zephrin.exe (0:15 to 0:24): ${idle_cpu}% of one core; memory: peak ${peak_kb} KiB, now ${rss_kb} KiB"
} | tee "$out/figures.txt"
say "ok: $periods periods bet, clicked and booked as the betting window and the sandbox saw them"
