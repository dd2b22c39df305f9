#!/usr/bin/env bash
# The guide's screenshot script must not pass with pictures of error lines: with a draw service
# that does not answer (a closed port on loopback) it fails, and says that Zephrin got no draw.
#   bash tests/e2e/screenshots_dead_service.sh BUILD_DIR      (label e2e)
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/screenshots-dead.XXXXXX")
trap 'rm -rf "$out"' EXIT
TESSALY_SCREENSHOTS_DRAW_SERVICE=https://127.0.0.1:9/ bash "$top/scripts/screenshots.sh" "$build" "$out/img" \
    >"$out/log" 2>&1
rc=$?
cat "$out/log"
[ "$rc" -ne 0 ] || { echo "FAILED: the script passed although Zephrin could reach no draw service"; exit 1; }
grep -q "FAILED: Zephrin got no draw from the sandbox" "$out/log" ||
    { echo "FAILED: the script failed, but not for the missing draws"; exit 1; }
[ ! -f "$out/img/window.png" ] || { echo "FAILED: window.png was written without draws"; exit 1; }
echo "ok: without a draw service the screenshots fail before the window is shot"
