#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, sim, integration, gui and e2e in the dev build,
# then the core's unit tests cross-built for Windows under Wine, and the Debian package installed,
# run and purged again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/deps.sh
jobs=$(nproc)
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
bash scripts/with-services.sh ctest --preset dev -j"$jobs" --timeout 300

if [ -f scripts/wine-tests.sh ]; then
    bash scripts/wine-tests.sh
fi

bash scripts/asan-tests.sh
bash scripts/fuzz.sh
# The package test installs and purges tessaly system-wide: root only (CI runs as root).
if [ "$(id -u)" -eq 0 ]; then
    JOBS="$jobs" bash scripts/package-test.sh
else
    echo "test.sh: the package test skipped: it installs the package system-wide and must run as root" \
        "(sudo bash scripts/package-test.sh)"
fi
