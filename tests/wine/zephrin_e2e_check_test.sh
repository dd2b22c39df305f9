#!/usr/bin/env bash
# The end-to-end checker (zephrin_e2e_check.sh) against a run of Zephrin.exe it must pass: the
# period before the two checked ones missed on the drawn 万 digit 4, the first checked one missed
# on 4 again, so the same-number rule put the stake back and the window bet x1 in the second; the
# checker must count that first miss too. The draws are the sandbox's, published for the issues
# of the fixture (fixtures/e2e-same-number: the betting window's log and the records box).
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
echo "passed"
