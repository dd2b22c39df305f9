#!/usr/bin/env bash
# Cross-builds for Windows with MinGW-w64 and runs the tests under Wine:
#   - the core's unit tests, x86_64 (build tree build/windows, ctest label unit);
#   - Zephrin's Windows adapters, x86_64 (build tree build/windows, ctest label wine), against the
#     sandbox on Linux loopback (built by the dev tree) and on a private Xvfb display;
#   - Orvane, i686, with its test components and its integration test (build tree build/installer),
#     once in a 64-bit Wine prefix (components go to syswow64) and once in a 32-bit one (system32).
# The prefixes are private, live under build/ and are reused when present. The sandbox's CA (and
# the good CA of the rough servers) is trusted in the 64-bit prefix's user roots, never by this
# machine; the Windows client takes no caFile.
# --bench also runs the Wine figures (BM_Win32Click, the timer lag) after the tests.
# Exits non-zero when any build or test fails. Needs the packages of scripts/packages.d/wine.txt.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${TESSALY_JOBS:-8}"

bench=0
[[ "${1:-}" == "--bench" ]] && bench=1

export WINEDEBUG=-all
# No prompts to install Mono or Gecko; a crashing test program ends at once instead of waiting in
# the debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
prefix64="$root/build/wineprefix"
prefix32="$root/build/wineprefix32"

status=0
started_servers=()

elapsed() { printf '%d.%01d s' $(($1 / 1000)) $((($1 % 1000) / 100)); }
now_ms() { date +%s%3N; }
step() { printf '\n== %s\n' "$*"; }

pids=()
state="$(mktemp -d "${TMPDIR:-/tmp}/tessaly-wine.XXXXXX")"

stop_servers() {
    for p in "${started_servers[@]}"; do
        WINEPREFIX="$p" wineserver -k 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$state"
}
trap stop_servers EXIT

# The Win32 tests open windows: the display is there before the first wine call of a prefix, or
# windows come back NULL.
# shellcheck source=lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
export XDG_RUNTIME_DIR="$state/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_xvfb "$state"

# Makes the prefix if it is not there yet, and starts its server so that each program run costs
# milliseconds instead of seconds.
prepare_prefix() { # prefix arch
    local p="$1" arch="$2" t0
    t0=$(now_ms)
    if [[ ! -f "$p/system.reg" ]]; then
        rm -rf "$p"
        mkdir -p "$(dirname "$p")"
        WINEPREFIX="$p" WINEARCH="$arch" wineboot --init >/dev/null 2>&1 || {
            echo "wineboot failed for $p" >&2
            return 1
        }
        echo "made the $arch prefix $p in $(elapsed $(($(now_ms) - t0)))"
    fi
    WINEPREFIX="$p" wineserver -p 900
    started_servers+=("$p")
    # The first program starts Wine's helper processes; they must not inherit a pipe of ctest's.
    WINEPREFIX="$p" wine cmd /c exit >/dev/null 2>&1 || true
}

run() { # label command...
    local label="$1" t0 rc
    shift
    t0=$(now_ms)
    "$@"
    rc=$?
    echo "-- $label: $([[ $rc == 0 ]] && echo ok || echo "FAILED ($rc)") in $(elapsed $(($(now_ms) - t0)))"  >&2
    [[ $rc == 0 ]] || status=1
    return $rc
}

total0=$(now_ms)

# Built by the windows tree, with the same toolchain as the adapters: no tree of their own.
step "core unit tests, x86_64 under Wine"
if run "64-bit prefix" prepare_prefix "$prefix64" win64 &&
    run "configure windows" cmake --preset windows >/dev/null &&
    run "build the unit tests (windows)" cmake --build --preset windows --target tessaly_unit_tests -j"$jobs" >/dev/null; then
    WINEPREFIX="$prefix64" run "ctest windows (unit)" ctest --preset windows-unit -j"$jobs"
fi

# The prefix's fonts for Chinese text, its windows unmanaged.
# shellcheck source=lib/wine.sh
source "$root/scripts/lib/wine.sh"

# The sandbox on loopback: its ports and CA go to the tests in the environment (Windows paths).
start_sandbox() {
    local out="$state/sandbox.out" ca
    "$root/build/dev/tools/sandbox/tessaly-sandbox" >"$out" 2>"$state/sandbox.err" &
    pids+=($!)
    for _ in $(seq 100); do grep -q '^ready$' "$out" 2>/dev/null && break; sleep 0.05; done
    grep -q '^ready$' "$out" || { cat "$state/sandbox.err" >&2; return 1; }
    ca="$(sed -n 's/^ca=//p' "$out")"
    export TESSALY_SANDBOX_PORT="$(sed -n 's/^port=//p' "$out")"
    export TESSALY_SANDBOX_PAGE_PORT="$(sed -n 's/^page_port=//p' "$out")"
    export TESSALY_SANDBOX_CA="Z:${ca//\//\\}"
    # A CA of the right form that signed nothing the sandbox shows.
    openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=tessaly-wrong-ca -days 2 \
        -keyout "$state/wrong-ca.key" -out "$state/wrong-ca.pem" >/dev/null 2>&1 || return 1
    export TESSALY_WRONG_CA="Z:${state//\//\\}\\wrong-ca.pem"
}

# The rough servers (tests/wine/rough_servers.py): a CA nobody trusts, a man in the middle, a
# server that drips its headers, one that never speaks. Their logs are read by the tests.
start_rough_servers() {
    local dir="$state/rough" certs="$state/rough-certs"
    mkdir -p "$dir"
    bash "$root/tests/wine/rough_certs.sh" "$certs" >/dev/null || return 1
    python3 "$root/tests/wine/rough_servers.py" "$dir" "$certs" >"$state/rough.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do grep -q ready "$state/rough.out" 2>/dev/null && break; sleep 0.05; done
    grep -q ready "$state/rough.out" || { cat "$state/rough.out" >&2; return 1; }
    set -a; source "$dir/ports.env"; set +a
    export TESSALY_ROUGH_DIR="Z:${dir//\//\\}"
    export ROUGH_GOOD_CA="$certs/good-ca.pem"
}

# The CAs the tests trust, in the private prefix's user roots (its registry, not this machine's).
trust_cas() { # prefix
    local exe="$root/build/windows/tests/wine/tessaly_wine_trust.exe" ca
    for ca in "$TESSALY_SANDBOX_CA" "Z:${ROUGH_GOOD_CA//\//\\}"; do
        WINEPREFIX="$1" wine "$exe" "$ca" >/dev/null || return 1
    done
}

# The loop's test of a wall clock set back, with the clock of the Wine process under libfaketime
# (the offset file is the test's to rewrite; the monotonic clock stays real).
clock_step_test() { # prefix
    local lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1 file="$state/faketime"
    [[ -e $lib ]] || { echo "libfaketime is not installed (faketime): the clock step is not tested" >&2; return 1; }
    echo "+0" >"$file"
    WINEPREFIX="$1" TESSALY_ROUGH_FAKETIME_FILE="Z:${file//\//\\}" FAKETIME_TIMESTAMP_FILE="$file" \
        FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$lib" \
        wine "$root/build/windows/tests/wine/tessaly_wine_tests.exe" \
        --gtest_filter=LoopClockModal.TicksGoOnAfterTheWallClockStepsBack 2>&1 |
        tee "$state/faketime.out" | grep -E "^\[  (PASSED|FAILED|SKIPPED)|ticks in|stepped" >&2
    grep -q "^\[  PASSED  \] 1 test" "$state/faketime.out"
}

# --- Zephrin.exe end to end (ctest label wine-e2e) ---------------------------------------------
# Two real one-minute periods: the longest wait of the Wine tests, so it starts as soon as the
# sandbox and the windows tree are built, and runs beside the other tests on a display and in a
# prefix of its own (tests/wine/zephrin_e2e.sh). Its result is awaited before the summary.
e2e_pid=""
step "Zephrin.exe end to end, in the background"
if run "configure dev (the sandbox)" cmake --preset dev >/dev/null &&
    run "build the sandbox" cmake --build --preset dev --target tessaly-sandbox -j"$jobs" >/dev/null &&
    run "configure windows" cmake --preset windows >/dev/null &&
    run "build windows" cmake --build --preset windows -j"$jobs" >/dev/null; then
    # The test's own command, not ctest: ctest would first list every Wine test program of the
    # tree through Wine, in the prefix the adapters' step is preparing at that moment. The test
    # uses a display and a prefix of its own. Here a missing tool (its exit 77) fails the run.
    bash "$root/tests/wine/zephrin_e2e.sh" "$root/build/windows" >"$state/e2e.log" 2>&1 &
    e2e_pid=$!
    pids+=("$e2e_pid")
    e2e_t0=$(now_ms)
fi
# --- end of Zephrin.exe end to end ---------------------------------------------------------------

step "Zephrin's Windows adapters, x86_64 under Wine"
if run "configure dev (the sandbox)" cmake --preset dev >/dev/null &&
    run "build the sandbox" cmake --build --preset dev --target tessaly-sandbox -j"$jobs" >/dev/null &&
    run "start the sandbox" start_sandbox &&
    run "start the rough servers" start_rough_servers &&
    run "fonts and windows of the 64-bit prefix" wine_prefix_settings "$prefix64" &&
    run "configure windows" cmake --preset windows >/dev/null &&
    run "build windows" cmake --build --preset windows -j"$jobs" >/dev/null &&
    run "trust the test CAs in the 64-bit prefix" trust_cas "$prefix64"; then
    # One after another: the tests share the pointer, the keyboard focus and the clipboard.
    WINEPREFIX="$prefix64" run "ctest windows (wine)" ctest --preset windows
    run "the loop after the wall clock steps back (libfaketime)" clock_step_test "$prefix64"
    if [[ $bench == 1 ]]; then
        WINEPREFIX="$prefix64" run "Wine figures" wine "$root/build/windows/tests/wine/tessaly_wine_bench.exe"
    fi
fi

step "Orvane, i686 under Wine"
if ! dpkg -s wine32:i386 >/dev/null 2>&1 && [[ ! -e /usr/lib/i386-linux-gnu/wine ]]; then
    # A 32-bit program cannot start at all without it, and wine may still exit 0.
    echo "wine32:i386 is not installed: Orvane's tests cannot run (see scripts/packages.d/wine.txt)" >&2
    status=1
elif run "configure installer" cmake --preset installer >/dev/null &&
    run "build installer" cmake --build --preset installer -j"$jobs" >/dev/null; then
    WINEPREFIX="$prefix64" run "ctest installer, 64-bit Windows" ctest --preset installer
    if WINEARCH=win32 run "32-bit prefix" prepare_prefix "$prefix32" win32; then
        WINEPREFIX="$prefix32" WINEARCH=win32 run "ctest installer, 32-bit Windows" ctest --preset installer
    fi
fi

# --- Zephrin.exe end to end: its result -----------------------------------------------------------
if [[ -n $e2e_pid ]]; then
    step "Zephrin.exe end to end (wine-e2e)"
    wait "$e2e_pid"
    e2e_rc=$?
    cat "$state/e2e.log"
    echo "-- Zephrin.exe end to end (wine-e2e): $([[ $e2e_rc == 0 ]] && echo ok || echo "FAILED ($e2e_rc)") in $(elapsed $(($(now_ms) - e2e_t0)))" >&2
    [[ $e2e_rc == 0 ]] || status=1
fi
# The Windows ZIP (Zephrin.exe, Orvane.exe, zephrin.ini, README.txt), made and its contents checked.
step "The Windows package"
run "Tessaly-<version>-win64.zip" bash "$root/scripts/windows-package.sh"
# --- end of Zephrin.exe end to end: its result ----------------------------------------------------

echo
echo "Wine tests $([[ $status == 0 ]] && echo passed || echo FAILED) in $(elapsed $(($(now_ms) - total0)))"
exit $status
