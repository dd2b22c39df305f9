#!/usr/bin/env bash
# The end of a run (end_and_remove, scripts/lib/zephrin.sh) removes its folder only once every
# process working in it has ended: a browser whose helper goes on writing the profile after the
# browser itself ended, as Chromium's helpers do, leaves no folder and no "Directory not empty".
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/lib/zephrin.sh"

fake=$(mktemp -d /tmp/tessaly-end-bin.XXXXXX)
work=$(mktemp -d /tmp/tessaly-end.XXXXXX)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/browser" <<'BROWSER'
# browser PROFILE: ends at TERM; its helper, named by the profile, writes it for 3 s.
bash "$(dirname "$0")/helper" "$1" &
trap 'exit 0' TERM
while :; do sleep 0.05; done
BROWSER
cat >"$fake/helper" <<'HELPER'
trap '' TERM
end=$((SECONDS + 3))
while [ "$SECONDS" -lt "$end" ]; do
    mkdir -p "$1/Default" && : >"$1/Default/f$RANDOM"
    sleep 0.01
done
HELPER

pids=()
bash "$fake/browser" "$work/profile" &
pids+=($!)
for _ in $(seq 100); do [ -d "$work/profile/Default" ] && break; sleep 0.05; done
[ -d "$work/profile/Default" ] || { echo "FAILED: the fake browser wrote no profile"; exit 1; }

# As the scripts' exit traps call it: under set -e, where a failed command of its own would
# fail the script that passed.
(
    set -e
    end_and_remove "$work"
) >"$fake/said" 2>&1
status=$?
errors=$(cat "$fake/said")
sleep 0.5 # a helper still alive would have made the folder again by now
rc=0
[ -z "$errors" ] || { echo "FAILED: the removal said: $errors"; rc=1; }
[ "$status" = 0 ] || { echo "FAILED: the removal ended with status $status"; rc=1; }
[ ! -e "$work" ] || { echo "FAILED: $work is still there: $(find "$work" | head -3)"; rc=1; }
left=$(dir_users "$work")
[ -z "$left" ] || { echo "FAILED: processes still work in $work: $left"; kill -KILL $left; rc=1; }
rm -rf "$work"
[ "$rc" = 0 ] && echo "passed"
exit "$rc"
