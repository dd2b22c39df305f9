#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, sim, integration, gui and e2e in the dev build, the
# core's unit tests and Zephrin's Windows adapters cross-built for Windows under Wine with
# Orvane's tests, the sanitizer and the fuzz runs, and (as root) the Debian package installed,
# run and purged again.
#   bash scripts/test.sh
#
# The phases overlap. One lane builds the trees one after another, each with only the targets
# its tests need (dev first, then the Windows trees, asan, release, fuzz), and each tree's tests
# start as soon as its build is done, beside the next build. The dev tree's end-to-end tests
# wait real minutes: they run in ctests of their own, each with a display and a keyring of its
# own, beside the rest of the dev tests. The builds, and the tests that watch no clock (unit,
# sim, the sanitizers' run, the fuzzers), run at a lower priority than the tests that do.
#
# Every phase writes its output to build/ci-logs/<phase>.log; this prints one line when a phase
# starts and one when it ends, and at the end a table of the phases (build/ci-logs/summary.txt)
# and the log of every phase that failed. The run fails when any phase fails, and says which.
# TESSALY_JOBS caps the build jobs (default: the cores this may use, at most 8);
# TESSALY_E2E_SHARDS the number of end-to-end ctests side by side (default 3), TESSALY_WINE_SHARDS
# the Wine tests' lanes with a desktop of their own (default 3, scripts/wine-tests.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/deps.sh
export TESSALY_DEPS_CHECKED=1

cores=$(nproc)
jobs=${TESSALY_JOBS:-$((cores > 8 ? 8 : cores))}
shards=${TESSALY_E2E_SHARDS:-3}
logs=$top/build/ci-logs
rm -rf "$logs"
mkdir -p "$logs"
t0=$SECONDS
stamp() { printf '[%02d:%02d]' $(((SECONDS - t0) / 60)) $(((SECONDS - t0) % 60)); }

running=()
stop_running() {
    local pid
    for pid in "${running[@]:-}"; do
        [ -n "$pid" ] && kill -TERM -- "-$pid" 2>/dev/null || true
    done
}
trap stop_running EXIT
trap 'exit 130' INT TERM

# run_phase NAME COMMAND...: COMMAND with its output in build/ci-logs/NAME.log; its start, its
# length and its status go to NAME.status.
run_phase() {
    local name=$1 start rc
    shift
    start=$SECONDS
    echo "$(stamp) $name: started"
    "$@" >"$logs/$name.log" 2>&1 </dev/null && rc=0 || rc=$?
    echo "$name $((start - t0)) $((SECONDS - start)) $rc" >"$logs/$name.status"
    echo "$(stamp) $name: $([ "$rc" = 0 ] && echo ok || echo "FAILED ($rc)") in $((SECONDS - start)) s"
    return "$rc"
}
# background NAME COMMAND...: the phase beside the rest, in a process group of its own (job
# control on for the start alone), so that an interrupted run can stop it whole.
background() {
    set -m
    run_phase "$@" &
    running+=($!)
    set +m
}
# A phase that could not run because the build it needs failed.
skip_phase() { # NAME WHY
    echo "$1 $((SECONDS - t0)) 0 skipped" >"$logs/$1.status"
    echo "$(stamp) $1: skipped ($2)"
}
# The build lane: configure and build a preset (extra arguments: the targets), niced.
build_preset() { # PRESET [TARGET...]
    local preset=$1 targets=()
    shift
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --preset "$preset" && nice -n 19 cmake --build --preset "$preset" -j"$jobs" "${targets[@]}"
}

# --- The dev tree: everything its ctest runs -------------------------------------------------
# ctest -N once, alone: it writes the discovered test lists, which the ctests side by side read.
build_dev() { build_preset dev && ctest --preset dev -N >/dev/null; }
if ! run_phase build-dev build_dev; then
    cat "$logs/build-dev.log"
    echo "test.sh: the dev build failed (build/ci-logs/build-dev.log)" >&2
    exit 1
fi

# The end-to-end tests in shards, each a ctest with its own services (display, D-Bus, keyring):
# inside a shard they run one after another, as they must on one display.
# A disabled test (a fault held open) is dealt to no shard.
mapfile -t e2e_tests < <(ctest --test-dir build/dev -N -L '^e2e$' | sed -n '/ (Disabled)$/d; s/^ *Test *#[0-9]*: //p')
[ "${#e2e_tests[@]}" -lt "$shards" ] && shards=${#e2e_tests[@]}
dev_ctest() { # NAME ARGS...: the dev ctest under its own services, its results as JUnit
    local name=$1
    shift
    bash scripts/with-services.sh ctest --preset dev --timeout 300 --output-junit "$logs/$name.xml" "$@"
}
# The unit and sim tests need no service and watch no clock (the sim's is its own): niced, they
# leave the CPU to the tests that do.
background dev-unit-sim nice -n 10 ctest --preset dev --timeout 300 --output-junit "$logs/dev-unit-sim.xml" \
    -L '^(unit|sim)$' -j"$jobs"
background dev-tests dev_ctest dev-tests -LE '^(unit|sim|e2e)$' -j"$jobs"
for ((s = 0; s < shards; s++)); do
    names=()
    for ((i = s; i < ${#e2e_tests[@]}; i += shards)); do
        names+=("$(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"${e2e_tests[$i]}")")
    done
    regex="^($(IFS='|'; echo "${names[*]}"))\$"
    background "dev-e2e-$((s + 1))" dev_ctest "dev-e2e-$((s + 1))" -L '^e2e$' -R "$regex"
done

# --- The Windows trees, then Wine: the core's unit tests and the adapters, the i686 installer ---
# The windows tree builds the core's unit tests with the adapters' toolchain: the core-only mingw
# tree would compile the same core again.
if run_phase build-windows build_preset windows && run_phase build-installer build_preset installer; then
    background wine bash scripts/wine-tests.sh
else
    skip_phase wine "a Windows build failed"
fi

# --- The sanitizers: the unit and sim tests -------------------------------------------------
if run_phase build-asan nice -n 19 bash scripts/asan-tests.sh --build-only; then
    # Sanitizer reports, not timings: niced like the unit and sim tests of the dev tree.
    background asan nice -n 10 bash scripts/asan-tests.sh
else
    skip_phase asan "build-asan failed"
fi

# --- The release tree, for the package: only what the package installs ------------------------
if [ "$(id -u)" -eq 0 ]; then
    if run_phase build-release nice -n 19 bash scripts/package-test.sh --build-only; then
        background package bash scripts/package-test.sh
    else
        skip_phase package "build-release failed"
    fi
else
    echo "test.sh: the package test skipped: it installs the package system-wide and must run as root" \
        "(sudo bash scripts/package-test.sh)"
fi

# --- The fuzzers, last: their run is short and of a fixed length ------------------------------
if run_phase build-fuzz nice -n 19 bash scripts/fuzz.sh --build-only; then
    background fuzz bash scripts/fuzz.sh
else
    skip_phase fuzz "build-fuzz failed"
fi

echo "$(stamp) all builds done; waiting for the tests"
for pid in "${running[@]}"; do wait "$pid" || true; done
running=()

# --- The table, the logs of what failed ------------------------------------------------------
failed=()
{
    printf '%-16s %8s %8s  %s\n' phase start seconds result
    while read -r name start length rc; do
        case $rc in
        0) result=ok ;;
        skipped) result=skipped ;;
        *) result="FAILED ($rc)" ;;
        esac
        printf '%-16s %8s %8s  %s\n' "$name" "$start" "$length" "$result"
    done < <(cat "$logs"/*.status | sort -k2,2n)
} | tee "$logs/summary.txt"
while read -r name _ _ rc; do
    [ "$rc" = 0 ] || failed+=("$name")
done < <(cat "$logs"/*.status | sort -k2,2n)
for name in "${failed[@]}"; do
    [ -f "$logs/$name.log" ] || continue
    printf '\n===== %s failed: build/ci-logs/%s.log\n' "$name" "$name"
    cat "$logs/$name.log"
done
echo
if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: FAILED in $((SECONDS - t0)) s: ${failed[*]}"
    exit 1
fi
echo "test.sh: all phases passed in $((SECONDS - t0)) s"
