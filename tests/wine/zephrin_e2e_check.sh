# Sourced by tests/wine/zephrin_e2e.sh: the checks of a run against the outside world, and the
# real-time figures of its trace. Needs from the caller: port, ca, key, say.
#
# check_run LOG RECORDS FIRST_MINUTE PERIODS STAKES
#   LOG is the betting window's log, FIRST_MINUTE the first whole period (minutes since 1970,
#   lottery 0: one period a minute), STAKES the stake sequence of the settings file. For each
#   period it checks, against the log and the digits the sandbox published:
#   - one bet, entered after betMark 0:35 (the entry waits 1.5 s before its first click), with
#     five different digits of row 万位 (the row chosen in the window) and no other row, the
#     digit clicks those of the bet, the multiplier field clicked and keyed (Backspace, Ctrl+A,
#     the multiplier's digits) and the field's text at the bet the multiplier;
#   - the multiplier by the stake rule: the entry of the sequence at the miss streak, which
#     every settled draw moves, bet or not: 0 after a hit, one more after a miss. The streak the
#     first period starts from comes from the record lines of the draws before it (their digits
#     against the draws the sandbox published), the later ones from the previous period's bet
#     and its draw. The same-number rules of the window (its box ticked at every start) count too:
#     two missed bets in a row on the same drawn 万 digit put the streak back to 0, and three
#     (or a 2-2 pattern of four) end the run, after which no bet may come. The run prints which
#     branches (hit -> entry 0, miss -> next entry, same number -> entry 0) it met;
#   - one free-point click at each of 0:03, 0:25 and 0:47, and no click anywhere else;
#   - the record line Zephrin wrote for the issue in its records box (RECORDS, the box's text
#     read from the window): the drawn digits, 中/挂, the digits, the position 万, the flag of a
#     bet that counts and the multiplier as the bet and the published draw give them; the flag
#     0 on every draw settled before the window got its first bet.
# check_fault_periods LOG RECORDS FIRST_MINUTE FAULT...
#   the periods from FIRST_MINUTE on, one for each FAULT the betting window showed from 0:30 to
#   0:55: the window's log and the record lines agree. A bet the window took (a "bet" line with a
#   selected digit; a refused bet or one of nothing is none) is booked, as one bet of the digits
#   of 万位 alone at its multiplier; a period the window took no bet in books none (no record
#   line, or one whose flag counts no bet) and has a stop line that names the step of the check
#   that failed ("第1步" … "第4步", "点击前"). Prints what each period took and booked.
# trace_figures TRACE FIRST_MINUTE PERIODS
#   prints the lag from each mark's second to its action (p50, p99, max) and the marks missed
#   or doubled in the whole periods.

# The issue drawn at the end of a minute (epoch minutes): the day's period number, the draw at
# midnight being the previous day's last.
issue_of_minute() {
    local drawn=$((($1 + 1) * 60)) day minutes
    day=$(date -d "@$((drawn - 1))" +%Y%m%d)
    minutes=$((10#$(date -d "@$((drawn - 1))" +%H) * 60 + 10#$(date -d "@$((drawn - 1))" +%M) + 1))
    printf '%s-%04d' "$day" "$minutes"
}

published_draw() { # ISSUE: "d,d,d,d,d" or nothing
    curl -sf --cacert "$ca" "https://127.0.0.1:$port/$key/$1/HN60.json" | jq -r '.code // empty' 2>/dev/null
}

record_line() { # RECORDS ISSUE: the line of the issue's period index (newest first in the box)
    tr -d '\r' <"$1" | awk -v p="${2##*-}" '$1 == p { print; exit }'
}

# streak_before RECORDS FIRST_MINUTE: the miss streak left by the draws settled before the first
# period, counted back from the last of them to the latest hit or to the first draw the program
# settled, and the drawn 万 digits of those misses, oldest first (the same-number rules read them
# as they read the misses of the periods checked). Hit or miss is the record line's digits
# against the draw the sandbox published; a line that says otherwise fails.
streak_before() {
    local records=$1 first=$2 t issue row draw digits result hit streak=0 trail=""
    for ((t = first - 1; t > first - 30; t--)); do
        issue=$(issue_of_minute "$t")
        row=$(record_line "$records" "$issue")
        [ -n "$row" ] || break
        read -r _ _ _ result digits _ <<<"$row"
        draw=$(published_draw "$issue")
        [[ "$draw" =~ ^[0-9],[0-9],[0-9],[0-9],[0-9]$ ]] || { say "issue $issue: no published draw" >&2; echo ""; return 1; }
        hit=0
        [[ "$digits" == *"${draw%%,*}"* ]] && hit=1
        # A line of a settlement whose fetch failed holds the summary alone: the streak is unknown.
        case "$result" in 中* | 挂*) ;; *) echo ""; return 0 ;; esac
        if [ "${result%%[0-9]*}" != "$([ "$hit" = 1 ] && echo 中 || echo 挂)" ]; then
            say "record line '$row' disagrees with the published draw $draw" >&2
            echo ""
            return 1
        fi
        [ "$hit" = 1 ] && break
        streak=$((streak + 1))
        trail="${draw%%,*}$trail"
    done
    echo "$streak $trail"
}

check_run() {
    local log=$1 records=$2 first=$3 n=$4 stakes=$5 bad=0 p minute from to events bet digits clicks keys mult
    local issue draw row expected written streak hits_seen=0 misses_seen=0 trail="" stopped="" same_seen=0
    local -a seq
    IFS=, read -r -a seq <<<"$stakes"
    local before
    before=$(streak_before "$records" "$first") || bad=1
    read -r streak trail <<<"$before"
    say "the miss streak before the first period, from the records and the published draws: ${streak:-unknown}${trail:+ (drawn 万 digits $trail)}"
    for ((p = 0; p < n; p++)); do
        minute=$((first + p))
        from=$((minute * 60000))
        to=$((from + 60000))
        issue=$(issue_of_minute "$minute")
        # The period's events, each with its second in the minute (ms precision).
        events=$(awk -F'\t' -v a="$from" -v b="$to" '$1 >= a && $1 < b { printf "%.3f", ($1 - a) / 1000; for (i = 2; i <= NF; i++) printf "\t%s", $i; print "" }' "$log")
        bet=$(awk -F'\t' '$2 == "bet"' <<<"$events")
        if [ -n "$stopped" ]; then
            [ -z "$bet" ] || { say "period $issue: a bet after the run stopped at $stopped"; bad=1; }
            continue
        fi
        if [ "$(grep -c . <<<"$bet")" -ne 1 ]; then
            say "period $issue: $(grep -c . <<<"$bet") bets reached the betting window, not 1"
            bad=1
            streak=""
            continue
        fi
        IFS=$'\t' read -r bet_at _ r0 r1 r2 r3 r4 mult <<<"$bet"
        if ! awk -v t="$bet_at" 'BEGIN { exit !(t >= 37.5 && t < 45) }'; then
            say "period $issue: the bet came at second $bet_at, not soon after 0:35"
            bad=1
        fi
        if [ "$r1$r2$r3$r4" != "----" ] || [ "$(tr ',' '\n' <<<"$r0" | grep -c '^[0-9]$')" -ne 5 ] ||
            [ "$(tr ',' '\n' <<<"$r0" | sort -u | grep -c .)" -ne 5 ]; then
            say "period $issue: the bet holds rows $r0 | $r1 | $r2 | $r3 | $r4, not five digits of 万位 alone"
            bad=1
        fi
        # The digit clicks of the entry, in their order: after 0:35, before the bet.
        clicks=$(awk -F'\t' -v b="$bet_at" '$2 == "click" && $3 == "digit" && $1 >= 35 && $1 < b { print $4 ":" $5 }' <<<"$events" | tr '\n' ' ')
        first_click=$(awk -F'\t' '$2 == "click" && $3 == "digit" && $1 >= 35 { print $1; exit }' <<<"$events")
        if [ "$(tr ' ' '\n' <<<"$clicks" | grep -v '^$' | sed 's/^0://' | sort -n | tr '\n' ',' | sed 's/,$//')" != "$(tr ',' '\n' <<<"$r0" | sort -n | tr '\n' ',' | sed 's/,$//')" ] ||
            ! awk -v t="${first_click:-0}" 'BEGIN { exit !(t >= 36.4 && t < 38) }'; then
            say "period $issue: digit clicks '$clicks' (the first at ${first_click:-none} s) do not make the bet $r0 after the entry's 1.5 s"
            bad=1
        fi
        keys=$(awk -F'\t' -v b="$bet_at" '$2 == "key" && $1 >= 35 && $1 < b { print ($5 == "multiplier" ? "" : $5 ":") $3 }' <<<"$events" | tr '\n' ' ')
        expected="8 17 65 $(fold -w1 <<<"$mult" | awk '{ printf "%d ", 48 + $1 }')"
        if [ "$keys" != "$expected" ] ||
            [ "$(awk -F'\t' -v b="$bet_at" '$2 == "click" && $3 == "multiplier" && $1 >= 35 && $1 < b' <<<"$events" | grep -c .)" -ne 1 ]; then
            say "period $issue: multiplier field keyed '$keys', expected one click and '$expected'"
            bad=1
        fi
        # The stake rule: the entry at the miss streak the previous draw left.
        if [ -z "$streak" ]; then
            [[ ",$stakes," == *",$mult,"* ]] || { say "period $issue: multiplier $mult is no entry of $stakes"; bad=1; }
        else
            local want=${seq[$streak]:-}
            [ "$mult" = "$want" ] || { say "period $issue: multiplier $mult, the stake rule gives ${want:-no entry} (miss streak $streak)"; bad=1; }
            if [ "$streak" -eq 0 ]; then hits_seen=$((hits_seen + 1)); else misses_seen=$((misses_seen + 1)); fi
        fi
        # The free point: once at each of 0:03, 0:25, 0:47; nothing else is clicked outside the entry.
        local s count
        for s in 3 25 47; do
            count=$(awk -F'\t' -v s="$s" '$2 == "click" && $3 == "free" && $1 >= s && $1 < s + 1.5' <<<"$events" | grep -c .)
            [ "$count" -eq 1 ] || { say "period $issue: $count free-point clicks at 0:$(printf %02d "$s")"; bad=1; }
        done
        count=$(awk -F'\t' '($2 == "click" || $2 == "dblclick") && $3 == "free"' <<<"$events" | grep -c .)
        [ "$count" -eq 3 ] || { say "period $issue: $count free-point clicks in the period, not 3"; bad=1; }
        count=$(awk -F'\t' -v b="$bet_at" '($2 == "click" || $2 == "dblclick") && $3 != "free" && ($1 < 35 || $1 > b)' <<<"$events" | grep -c .)
        [ "$count" -eq 0 ] || { say "period $issue: $count clicks outside the entry and the free point"; bad=1; }
        # The published draw of the issue bet on, and the ledger row Zephrin wrote for it.
        draw=$(published_draw "$issue")
        if ! [[ "$draw" =~ ^[0-9],[0-9],[0-9],[0-9],[0-9]$ ]]; then
            say "period $issue: the sandbox published no draw ('$draw')"
            bad=1
            streak=""
            continue
        fi
        local drawn0=${draw%%,*} hit=0 result=挂
        [[ ",$r0," == *",$drawn0,"* ]] && { hit=1; result=中; }
        # "PPPP HH:MM:SS DDDDD 中NN DIGITS 万 FLAG MMMM AMOUNT"
        row=$(record_line "$records" "$issue")
        expected="${draw//,/} $result 万 1 $mult $(tr -d ',' <<<"$r0" | fold -w1 | sort | tr -d '\n')"
        written=""
        if [ -n "$row" ]; then
            read -r _ _ w_drawn w_result w_digits w_position w_flag w_multiple _ <<<"$row"
            written="$w_drawn ${w_result%%[0-9]*} $w_position $w_flag $((10#${w_multiple:-0})) $(fold -w1 <<<"$w_digits" | sort | tr -d '\n')"
        fi
        if [ "$written" != "$expected" ]; then
            say "period $issue: Zephrin's record line '${row:-none}' disagrees with the bet and the draw ($expected)"
            bad=1
        else
            say "period $issue: bet 万位 $r0 ×$mult at 0:$(printf %05.2f "$bet_at"), drawn $draw: $result; record line agrees: $row"
        fi
        if [ "$hit" = 1 ]; then
            streak=0
            trail=""
        else
            [ -n "$streak" ] && streak=$((streak + 1))
            # The same-number rules, on the drawn 万 digits of the missed bets since the last hit.
            trail="$trail$drawn0"
            local distinct
            distinct=$(fold -w1 <<<"$trail" | sort -u | grep -c .)
            if [ "${#trail}" -eq 2 ] && [ "$distinct" -eq 1 ]; then
                streak=0
                same_seen=$((same_seen + 1))
            elif { [ "${#trail}" -eq 3 ] && [ "$distinct" -eq 1 ]; } || { [ "${#trail}" -eq 4 ] && [ "$distinct" -eq 2 ]; }; then
                stopped=$issue
                say "period $issue: the drawn 万 digits of the misses ($trail) end the run by the same-number rule"
            fi
        fi
    done
    say "stake rule branches met: after a hit (entry 0) $hits_seen, after a miss (next entry) $misses_seen, same number twice (entry 0) $same_seen"
    # The draws settled before the window's first bet count no bet (flag 0): the issues of the
    # minutes before the first bet's.
    local first_bet t before="" line
    first_bet=$(awk -F'\t' '$2 == "bet" { print int($1 / 60000); exit }' "$log")
    for ((t = first_bet - 1; t > first_bet - 10; t--)); do before="$before $(issue_of_minute "$t" | sed 's/.*-//')"; done
    while read -r line; do
        case " $before " in
        *" ${line%% *} "*) [ "$(awk '{ print $7 }' <<<"$line")" = 0 ] ||
            { say "record line '$line' of a draw before the first bet counts a bet"; bad=1; } ;;
        esac
    done < <(tr -d '\r' <"$records")
    return $bad
}

check_fault_periods() {
    local log=$1 records=$2 first=$3 bad=0 i=0 fault minute from bets taken row issue flag
    shift 3
    for fault in "$@"; do
        minute=$((first + i))
        i=$((i + 1))
        from=$((minute * 60000))
        issue=$(issue_of_minute "$minute")
        bets=$(awk -F'\t' -v a="$from" -v b="$((from + 60000))" '$1 >= a && $1 < b && $2 == "bet" && $3$4$5$6$7 != "-----"' "$log")
        taken=$(grep -c . <<<"$bets")
        row=$(record_line "$records" "$issue")
        flag=$(awk '{ print $7 }' <<<"$row")
        if [ "$taken" -gt 1 ]; then
            say "period $issue ($fault): the window took $taken bets"
            bad=1
        elif [ "$taken" -eq 0 ]; then
            # The check that failed names its step in a stop line of the period's minute.
            local hhmm step_line
            hhmm=$(date -d "@$((minute * 60))" +%H:%M)
            step_line=$(tr -d '\r' <"$records" | grep -E "^$hhmm:[0-9][0-9] .*(第[1-4]步|点击前)" | head -n1)
            if [ "$flag" = 1 ]; then
                say "period $issue ($fault): Zephrin booked '$row', but the window took no bet"
                bad=1
            elif [ -z "$step_line" ]; then
                say "period $issue ($fault): the window took no bet, and no stop line of $hhmm names the check's step"
                bad=1
            else
                say "period $issue ($fault): the window took no bet and Zephrin booked none${row:+ ($row)}: $step_line"
            fi
        else
            local r0 r1 r2 r3 r4 mult want
            IFS=$'\t' read -r _ _ r0 r1 r2 r3 r4 mult <<<"$bets"
            # The bet as its record line must say it: 万, a bet that counts, its multiple, its digits.
            want="万 1 $mult $(tr -d ',' <<<"$r0" | fold -w1 | sort | tr -d '\n')"
            local written=""
            if [ -n "$row" ]; then
                read -r _ _ _ _ w_digits w_position w_flag w_multiple _ <<<"$row"
                written="$w_position $w_flag $((10#${w_multiple:-0})) $(fold -w1 <<<"$w_digits" | sort | tr -d '\n')"
            fi
            if [ "$r1$r2$r3$r4" != "----" ]; then
                say "period $issue ($fault): the window took rows $r0 | $r1 | $r2 | $r3 | $r4, not 万位 alone; Zephrin booked '${row:-nothing}'"
                bad=1
            elif [ "$written" != "$want" ]; then
                say "period $issue ($fault): the window took 万位 $r0 ×$mult, Zephrin's record line is '${row:-none}'"
                bad=1
            else
                say "period $issue ($fault): the window took 万位 $r0 ×$mult and Zephrin booked it: $row"
            fi
        fi
    done
    return $bad
}

trace_figures() {
    local trace=$1 first=$2 n=$3
    [ -s "$trace" ] || { echo "no trace"; return; }
    # Lag: from the mark's wall-clock second (the latest at or before the action) to the action.
    awk -v a="$((first * 60000))" -v b="$(((first + n) * 60000))" '$3 >= a && $3 < b {
        split($1, m, ":"); at = (m[1] * 60 + m[2]) * 1000; lag = ($3 - at) % 60000; if (lag < 0) lag += 60000; print lag }' \
        "$trace" | sort -n >"$trace.lags"
    local count p50 p99 max
    count=$(grep -c . "$trace.lags")
    p50=$(awk -v q=0.5 -v n="$count" 'NR == int(q * (n - 1)) + 1 { print; exit }' "$trace.lags")
    p99=$(awk -v q=0.99 -v n="$count" 'NR == int(q * (n - 1)) + 1 { print; exit }' "$trace.lags")
    max=$(tail -n1 "$trace.lags")
    echo "actions traced in $n whole periods: $count; lag ms: p50 ${p50:-?}, p99 ${p99:-?}, max ${max:-?}"
    # Every mark of lottery 0 once in each whole period.
    awk -v first="$first" -v n="$n" 'BEGIN { split("0:03 0:06 0:08 0:11 0:15 0:25 0:26 0:31 0:35 0:47", k, " ") }
         { p = int($3 / 60000); if (p >= first && p < first + n) count[p, $1]++ }
         END { missed = 0; doubled = 0
               for (p = first; p < first + n; p++) for (i in k) { c = count[p, k[i]] + 0; if (c == 0) missed++; if (c > 1) doubled += c - 1 }
               printf "%d whole periods, 10 marks each: %d missed, %d doubled\n", n, missed, doubled }' "$trace"
}
