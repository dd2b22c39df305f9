#!/usr/bin/env bash
# The unit and sim tests under AddressSanitizer and UndefinedBehaviorSanitizer (the asan preset).
# Any report fails the run: a leak, a bad access, an overflow or any undefined behaviour.
#   bash scripts/asan-tests.sh
#   bash scripts/asan-tests.sh --build-only    the build alone (scripts/test.sh runs the tests later)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset asan >/dev/null
# Only what the two labels run: the core, the sim platform, the two test binaries and the
# simulated day built against a broken settlement, which must fail.
cmake --build --preset asan -j"$jobs" --target tessaly_unit_tests tessaly_sim_tests tessaly_settlement_faulty_day
[ "${1:-}" = --build-only ] && exit 0

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The simulated days take minutes under the sanitizers (2.5 on two free cores), and longer beside
# the other phases of scripts/test.sh: the time-out is a budget, not the test.
ctest --preset asan -j"$jobs" --timeout 900 --no-tests=error
