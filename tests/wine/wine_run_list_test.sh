#!/usr/bin/env bash
# The emulator's listing of a test program (cmake/wine-run.sh PROGRAM --gtest_list_tests, as the
# build runs it) leaves nothing of Wine running: the server of the tree's list prefix, and the
# services it started, end by themselves a few seconds after the listing. A server that stayed
# for good would outlive every build and test run of the tree.
#   tests/wine/wine_run_list_test.sh EMULATOR PROGRAM
set -uo pipefail
emulator=$1 program=$2
tree=$(cd "$(dirname "$program")" && pwd)
while [ "$tree" != / ] && [ ! -f "$tree/CMakeCache.txt" ]; do tree=$(dirname "$tree"); done
export WINEPREFIX=$tree/wineprefix-list WINEDEBUG=-all
# Nothing is running in the list prefix when the build is done; a server left by an earlier
# listing is ended first, so that the one asked about is this listing's.
wineserver -k 2>/dev/null
wineserver -w

listed=$(sh "$emulator" "$program" --gtest_list_tests 2>&1) || {
    echo "FAILED: the listing failed: $listed"
    exit 1
}
grep -q '^[A-Za-z]' <<<"$listed" || {
    echo "FAILED: the listing named no test: $listed"
    exit 1
}
# Its persistence is seconds: two minutes are room enough on a loaded machine.
if ! timeout 120 wineserver -w; then
    wineserver -k 2>/dev/null
    echo "FAILED: the list prefix's server still ran two minutes after the listing"
    exit 1
fi
echo "passed"
