#!/usr/bin/env bash
# Sets up, builds and runs Zephrin against the embedded sandbox.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
if [ -x build/release/src/app/zephrin ]; then
    exec build/release/src/app/zephrin "$@"
fi
echo "Zephrin's window is not built yet; the core and its tests are:"
ls build/release/tests
