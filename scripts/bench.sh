#!/usr/bin/env bash
# Builds the release tree and prints the benchmark table: bash scripts/bench.sh [filter]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target tessaly_bench
bash scripts/with-services.sh build/release/tests/bench/tessaly_bench --benchmark_filter="${1:-.}"
