#!/usr/bin/env bash
# The end-to-end checker (zephrin_e2e_check.sh) against a run of Zephrin.exe it must pass: the
# period before the two checked ones missed on the drawn 万 digit 4, the first checked one missed
# on 4 again, so the same-number rule put the stake back and the window bet x1 in the second; the
# checker must count that first miss too. The draws are the sandbox's, published for the issues
# of the fixture (fixtures/e2e-same-number: the betting window's log and the records box).
# Then the periods of the window's faults (check_fault_periods): a run whose window and record
# lines agree passes, and each way they can disagree fails it.
#   tests/wine/zephrin_e2e_check_test.sh SANDBOX_BINARY
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
fixture=$here/fixtures/e2e-same-number
work=$(mktemp -d /tmp/tessaly-e2e-check.XXXXXX)
pids=()
. "$top/scripts/lib/zephrin.sh"
trap 'end_and_remove "$work"' EXIT
start_sandbox "$1" "$work" || { echo "FAILED: the sandbox did not start"; exit 1; }
port=$sandbox_port ca=$sandbox_ca key=K0c4f1b7e3a5b9f
say() { echo "check: $*"; }
. "$here/zephrin_e2e_check.sh"
# The run's first whole period: the minute before 2027-01-03 09:34, issue 20270103-0574.
first=$(($(date -u -d '2027-01-03 09:33:00' +%s) / 60))
[ "$(issue_of_minute "$first")" = 20270103-0574 ] || { echo "FAILED: the first minute is $(issue_of_minute "$first")"; exit 1; }
out=$(check_run "$fixture/betting.log" "$fixture/records.txt" "$first" 2 1,2,4,8,16,32,64,128,256 2>&1)
rc=$?
echo "$out"
[ "$rc" = 0 ] || { echo "FAILED: the checker refused a run the window bet by its rules"; exit 1; }
grep -q "same number twice (entry 0) 1" <<<"$out" || { echo "FAILED: the checker did not see the same-number rule"; exit 1; }

# Two fault periods from 2027-01-03 10:00: the window took nothing under the overlay, and a slow
# bet 万位 1,3,5,7,9 ×2. LOG_LINES and RECORD_LINES are the lines of each period.
fault_first=$(($(date -u -d '2027-01-03 10:00:00' +%s) / 60))
fault_run() { # NAME, then "LOG|RECORD" for each period
    local name=$1 i=0 m t p
    shift
    : >"$work/$name.log"
    : >"$work/$name.records"
    for p in "$@"; do
        m=$((fault_first + i))
        t=$((m * 60000 + 36500))
        [ -n "${p%%|*}" ] && printf '%s\t%s\n' "$t" "${p%%|*}" | sed 's/ /\t/g' >>"$work/$name.log"
        [ -n "${p#*|}" ] && printf '%s %s\r\n' "$(issue_of_minute "$m" | sed 's/.*-//')" "${p#*|}" >>"$work/$name.records"
        i=$((i + 1))
    done
}
taken="bet 1,3,5,7,9 - - - - 2|10:01:00 12345 中01 13579 万 1 0002 0.0400"
fault_run good "bet - - - - - 1|10:00:00 02468 挂01 24680 万 0 0001 0.0000" "$taken"
printf '%s\r\n' "10:00:37 投注页面核对未通过:第2步(点击号码后),万位 数字1:与校准时的样子不同" >>"$work/good.records"
check_fault_periods "$work/good.log" "$work/good.records" "$fault_first" overlay slow-bet ||
    { echo "FAILED: the checker refused fault periods the window and the record lines agree on"; exit 1; }
for bad in \
    "overlay:bet - - - - - 1|10:00:00 02468 挂01 24680 万 1 0001 0.0000" \
    "scroll:bet - 1,3,5,7,9 - - - 2|10:00:00 02468 挂01 13579 万 1 0002 0.0000" \
    "refuse:refused 1,3,5,7,9 - - - - 2|10:00:00 02468 挂01 13579 万 1 0002 0.0000" \
    "slow-bet:bet 1,3,5,7,9 - - - - 2|10:00:00 02468 挂01 13579 万 0 0002 0.0000" \
    "zoom:bet 0,2,4,6,8 - - - - 1|10:00:00 02468 挂01 13579 万 1 0001 0.0000" \
    "disabled:bet - - - - - 1|10:00:00 02468 挂01 13579 万 0 0001 0.0000"; do
    fault_run bad "${bad#*:}"
    if check_fault_periods "$work/bad.log" "$work/bad.records" "$fault_first" "${bad%%:*}"; then
        echo "FAILED: the checker passed a ${bad%%:*} period whose window and record line disagree"
        exit 1
    fi
done
echo "passed"
