#!/usr/bin/env bash
# The test command on a busy machine, by hand (not CI): runs scripts/test.sh while stress-ng
# keeps twice as many CPU workers busy as there are cores, so that a wait which holds only on an
# idle machine fails here first. The load stops with the run (and by itself after three hours).
#   bash scripts/stress-tests.sh
# TESSALY_STRESS_WORKERS sets the number of workers (default 2 x nproc). The phases' table is the
# test command's own (build/ci-logs/summary.txt); the load is printed before and after.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/deps.sh
workers=${TESSALY_STRESS_WORKERS:-$((2 * $(nproc)))}
stress-ng --cpu "$workers" --timeout 3h --quiet </dev/null >/dev/null 2>&1 &
load_pid=$!
stop_load() {
    kill -TERM "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
}
trap stop_load EXIT
trap 'exit 130' INT TERM
sleep 10 # the load is up before the first phase
echo "stress-tests: $workers CPU workers beside the test command; $(uptime)"
rc=0
TESSALY_DEPS_CHECKED=1 bash scripts/test.sh || rc=$?
echo "stress-tests: the test command ended with $rc; $(uptime)"
exit "$rc"
