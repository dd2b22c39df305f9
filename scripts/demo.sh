#!/usr/bin/env bash
# The first run: installs what is missing (Debian, as root), builds everything, starts the
# sandbox (the draw service, the betting page) on loopback, writes zephrin.ini and a calibrated
# settings file beside Zephrin, and opens Zephrin against them.
#
# With a display, Zephrin opens on it and the demo ends when its window is closed. Without one,
# it starts Xvfb and Chromium with the betting page, presses 自动 with a pointer click as the
# user would, lets Zephrin bet for DEMO_PERIODS periods (3 by default), and leaves screenshots,
# Zephrin's trace and the records text (each period's bet as the page recorded it, the digits
# the draw service published, hit or miss) in a folder it names at the end. Zephrin's own ledger
# row of each period must agree with the page's bet and the published digits (position, digits,
# multiplier, 中/挂, drawn digits), and no row may book money on a draw the page got no bet for:
# any disagreement fails the demo.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
periods=${DEMO_PERIODS:-3}

bash scripts/deps.sh
cmake --preset release >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build --preset release -j"$jobs"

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
. scripts/lib/zephrin.sh
cleanup() {
    end_and_remove "$state"
}
trap cleanup EXIT
say() { echo "demo: $*"; }

# --- The sandbox --------------------------------------------------------------------------------
ini="$bin/zephrin.ini"
if [ -x "$sandbox_bin" ]; then
    start_sandbox "$sandbox_bin" "$state" "$out/sandbox.log" || { say "the sandbox did not start, see $out/sandbox.log"; exit 1; }
    port=$sandbox_port
    pages=$sandbox_pages
    cp "$sandbox_ca" "$out/sandbox-ca.pem"
    {
        echo "# Written by scripts/demo.sh: Zephrin against the sandbox on loopback."
        zephrin_ini "$out/sandbox-ca.pem" "$(sandbox_site_lines)"
    } >"$ini"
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
    start_chromium "$state" --lang=zh-CN
    # The page publishes its buttons' screen points once it is laid out.
    if page_points; then
        calibrated=yes
        calibrated_settings 1,2,4,8,16,32,64 >"$bin/shezhi.ini"
        cp "$bin/shezhi.ini" "$out/shezhi.ini"
        say "calibrated settings written to $bin/shezhi.ini"
    else
        say "the betting page published no layout; Zephrin starts uncalibrated"
    fi
else
    say "no sandbox page or no chromium: Zephrin runs without a betting page"
fi

trace="$out/trace.txt"
printf 'traceFile=%s\n' "$trace" >>"$ini"
# The ledger files and the bet journal of the run go into the folder the demo names, not into
# the user's own: a bet of the user's still open in their journal is no bet of the sandbox's
# page, and the demo's Zephrin would book it against the sandbox's digits.
XDG_DATA_HOME="$out/data" XDG_STATE_HOME="$out/xdg-state" "$bin/zephrin" >"$out/zephrin.log" 2>&1 &
zpid=$!
pids+=($zpid)
wid=$(zephrin_shown "$zpid" "$out/zephrin.log") || { say "Zephrin showed no window, see $out/zephrin.log"; exit 1; }

shoot() { import -window root "$out/$1.png" 2>/dev/null || true; }
# The start button, pressed as the user presses it: on a calibrated page after 试点 has taken the
# page's references, so every bet is checked; without a page there is nothing to check, and the
# demo says so at 自动's question.
pressed=""
if [ -n "${calibrated:-}" ]; then
    take_references "$wid" "$out/xdg-state/zephrin" clears ||
        { shoot 00-references; say "试点 took no references, see $out/00-references.png"; exit 1; }
    say "试点 took the page's references: the bets are checked"
    press_start "$wid" "$state" && pressed=yes
else
    press_start_unchecked "$wid" "$state" && pressed=yes
fi
shoot 00-start
[ -n "$pressed" ] || { say "the press on 自动 did not take, see $out/00-start.png"; exit 1; }
say "自动 pressed (Zephrin pid $zpid); $periods periods of automatic betting, about $((periods * 60 + 60)) s"

# --- The records: what the page recorded and what the draw service published, period by period
# Lottery 0 enters its bet at 0:35 of its minute and settles the draw at 0:11 of the next one.
bet_mark=0:35
settle_mark=0:11
rows_named='["万位","千位","百位","十位","个位"]'
records="$out/records.txt"
printf '%s\n' "# Zephrin's demo, period by period: the bet the betting page recorded, the digits the draw" \
    "# service published for that period, and 中 when the drawn digit of the bet's row is among the" \
    "# bet's digits (挂 otherwise)." >"$records"
wait_for() { # SECONDS COMMAND...: until the command succeeds
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        kill -0 "$zpid" 2>/dev/null || return 1
        sleep 0.5
    done
}
bets_at_least() { [ "$(trace_count "$trace" "$bet_mark")" -ge "$1" ]; }
settled_after() { awk -v m="$settle_mark" -v t="$1" '$1 == m && $3 > t { found = 1 } END { exit !found }' "$trace"; }
# The issue drawn at the first minute after a moment (epoch ms): the day's period number, the
# draw at midnight being the previous day's last.
issue_after() {
    local drawn=$((($1 / 60000 + 1) * 60))
    local day minutes
    day=$(date -d "@$((drawn - 1))" +%Y%m%d)
    minutes=$((10#$(date -d "@$((drawn - 1))" +%H) * 60 + 10#$(date -d "@$((drawn - 1))" +%M) + 1))
    printf '%s-%04d' "$day" "$minutes"
}
# Zephrin's own ledger rows (lottery 0's files), without the header and the line ends.
ledger_dir="$out/data/zephrin/ledger"
ledger_rows() { cat "$ledger_dir"/HN60-*.csv 2>/dev/null | tr -d '\r' | grep -v '^lottery,' || true; }
ledger_row() { ledger_rows | awk -F, -v i="$1" '$2 == i { print; exit }'; }
ledger_has() { [ -n "$(ledger_row "$1")" ]; }
seen=0
for ((p = 1; p <= periods; p++)); do
    if ! wait_for 75 bets_at_least "$p"; then
        say "no bet mark $p in the trace, see $out/zephrin.log"
        shoot "$(printf '%02d-period' "$p")"
        exit 1
    fi
    bet_ms=$(awk -v m="$bet_mark" -v n="$p" '$1 == m && ++k == n { print $3; exit }' "$trace")
    wait_for 60 settled_after "$bet_ms" || { say "period $p was not settled, see $out/zephrin.log"; exit 1; }
    sleep 2
    shoot "$(printf '%02d-period' "$p")"
    issue=$(issue_after "$bet_ms")
    draw=""
    [ -n "${port:-}" ] && draw=$(curl -sf --cacert "$out/sandbox-ca.pem" \
        "https://127.0.0.1:$port/K0c4f1b7e3a5b9f/$issue/HN60.json" | jq -r '.code // empty' || true)
    record='{"events":[]}'
    [ -n "${pages:-}" ] && record=$(curl -sf "$pages/bet/record" || echo "$record")
    line=$(jq -r --argjson seen "$seen" --arg issue "$issue" --arg draw "$draw" --argjson names "$rows_named" '
        [.events[] | select(.type == "bet")] | .[$seen:] as $new
        | ($draw | split(",") | map(tonumber)) as $digits
        | if ($new | length) == 0 then "\($issue)  no bet reached the page  drawn \($draw | gsub(","; " "))"
          else $new[] | . as $bet
            | ([range(0; 5)] | map(select(($bet.rows[.] | length) > 0))) as $used
            | ($used | map("\($names[.]) \($bet.rows[.] | map(tostring) | join(" "))") | join(", ")) as $text
            | (if ($digits | length) == 5 and ($used | length) == 1
                  and ($bet.rows[$used[0]] | index($digits[$used[0]])) != null then "中"
               elif ($digits | length) == 5 and ($used | length) == 1 then "挂" else "?" end) as $result
            | "\($issue)  bet \($text) ×\($bet.multiplier)  drawn \($draw | if . == "" then "(none)" else gsub(","; " ") end)  \($result)"
          end' <<<"$record")
    # What Zephrin's ledger row of the issue must say: the row, the digits and the multiplier of
    # the page's bet, the published digits and the result they give.
    expected=$(jq -r --argjson seen "$seen" --arg draw "$draw" '
        [.events[] | select(.type == "bet")] | .[$seen:] | select(length == 1) | .[0] as $bet
        | ([range(0; 5)] | map(select(($bet.rows[.] | length) > 0))) as $used
        | select(($used | length) == 1 and ($draw | split(",") | length) == 5)
        | ($draw | split(",") | map(tonumber)) as $digits
        | [("万千百十个" | split(""))[$used[0]], ($bet.rows[$used[0]] | sort | map(tostring) | join("")),
           ($bet.multiplier | tonumber), (if ($bet.rows[$used[0]] | index($digits[$used[0]])) != null
                                           then "中" else "挂" end), ($digits | map(tostring) | join(""))]
        | @tsv' <<<"$record")
    seen=$(jq '[.events[] | select(.type == "bet")] | length' <<<"$record")
    echo "$line" | tee -a "$records" | sed 's/^/demo: /'
    case "$line" in
    *"no bet reached the page"* | *"(none)"*) failed="${failed:-} $issue" ;;
    esac
    if [ -n "$expected" ]; then
        bet_issues="${bet_issues:-} $issue"
        wait_for 30 ledger_has "$issue" || true
        row=$(ledger_row "$issue")
        written=""
        if [ -n "$row" ]; then
            IFS=, read -r _ _ _ w_drawn w_position w_digits _ w_multiple _ _ _ w_result _ <<<"$row"
            w_digits=$(fold -w1 <<<"$w_digits" | sort | tr -d '\n')
            written=$(printf '%s\t%s\t%d\t%s\t%s' "$w_position" "$w_digits" "$((10#${w_multiple:-0}))" \
                "${w_result%%[0-9]*}" "$w_drawn")
        fi
        if [ "$written" != "$expected" ] || [ "$(cut -d, -f13 <<<"$row")" != 0 ]; then
            say "Zephrin's ledger disagrees for $issue: wrote '${row:-no row}', page and service give '$expected'"
            disagreed="${disagreed:-} $issue"
        else
            # The ledger says how the page was seen (its 15th field): every bet of a run that took
            # the references is checked.
            page_seen=$(cut -s -d, -f15 <<<"$row")
            say "$issue  ledger agrees: $(tr '\t' ' ' <<<"$expected")${page_seen:+ ($page_seen)}"
            if [ -n "${calibrated:-}" ] && [ "$page_seen" != checked ]; then
                say "Zephrin's ledger row of $issue says '${page_seen:-nothing}' of the page, though 试点 took the references"
                disagreed="${disagreed:-} $issue(not checked)"
            fi
        fi
    fi
done
# No money booked on a draw the page got no bet for: such a draw's row (one settled before the
# first bet, say) carries an amount of 0.
while IFS= read -r row; do
    row_issue=$(cut -d, -f2 <<<"$row")
    case " ${bet_issues:-} " in
    *" $row_issue "*) ;;
    *) awk -F, '{ exit !($10 + 0 != 0) }' <<<"$row" &&
        disagreed="${disagreed:-} $row_issue(money booked, no bet on the page)" ;;
    esac
done < <(ledger_rows)
[ -n "${pages:-}" ] && curl -sf "$pages/bet/record" >"$out/bet-record.json" 2>/dev/null || true
say "screenshots, records text, logs and the ledger files (data/zephrin/ledger) are in $out"
ls "$out"
trap - EXIT
cleanup
# A period whose bet never reached the page, or whose draw the service never published, is a
# failed demo, whatever the program's own records say.
if [ -n "${failed:-}" ]; then
    say "no bet on the page or no published draw for:$failed"
    exit 1
fi
# So is a ledger row of Zephrin's that disagrees with the page's bet or the published digits.
if [ -n "${disagreed:-}" ]; then
    say "Zephrin's ledger disagrees with the page or the service for:$disagreed"
    exit 1
fi
