#!/usr/bin/env bash
# Cross-builds for Windows with MinGW-w64 and runs the tests under Wine:
#   - the core's unit tests, x86_64 (build tree build/windows, ctest label unit);
#   - Zephrin's Windows adapters, x86_64 (build tree build/windows, ctest label wine), against the
#     sandbox on Linux loopback (built by the dev tree);
#   - Zephrin.exe end to end (label wine-e2e: tests/wine/zephrin_e2e.sh, a display and a prefix of
#     its own);
#   - Orvane, i686, with its test components and its integration test (build tree build/installer),
#     once in a 64-bit Wine prefix (components go to syswow64) and once in a 32-bit one (system32).
#
# The runs go side by side, each in a lane of its own whose output is printed whole at the end:
#   win64       in the 64-bit prefix, one after another, each in parallel: the core's unit tests,
#               the adapters' tests that touch no part of the desktop (files, registry, folders,
#               fonts), Orvane in 64-bit Windows;
#   desktop-N   the adapters' tests that own the pointer, the keyboard focus, the clipboard, a hot
#               key, the screen or the sandbox's faults, one after another, each of the
#               TESSALY_WINE_SHARDS lanes (default 3) with a display, a prefix, a sandbox and
#               rough servers of its own; a suite stays in one lane;
#   orvane-32   Orvane in its 32-bit prefix;  e2e  Zephrin.exe end to end.
# Each prefix has one server for the whole run (its services started once, never by a test under
# ctest). The prefixes are private, live under build/ and are reused when present. The sandbox's CA
# (and the good CA of the rough servers) is trusted in each prefix's user roots, never by this
# machine; the Windows client takes no caFile.
# --bench also runs the Wine figures (BM_Win32Click, the timer lag) after the tests.
# Exits non-zero when any build or test fails. Needs the packages of scripts/packages.d/wine.txt.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${TESSALY_JOBS:-8}"
shards="${TESSALY_WINE_SHARDS:-3}"

bench=0
[[ "${1:-}" == "--bench" ]] && bench=1

export WINEDEBUG=-all
# No prompts to install Mono or Gecko; a crashing test program ends at once instead of waiting in
# the debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
prefix64="$root/build/wineprefix"
prefix32="$root/build/wineprefix32"

status=0
servers=()
pids=()
lanes=()
state="$(mktemp -d "${TMPDIR:-/tmp}/tessaly-wine.XXXXXX")"

stop_all() {
    local p pid
    for pid in "${lanes[@]:-}"; do [[ -n $pid ]] && kill -TERM -- "-$pid" 2>/dev/null; done
    for p in "${servers[@]:-}"; do [[ -n $p ]] && WINEPREFIX="$p" wineserver -k 2>/dev/null; done
    for pid in "${pids[@]:-}"; do [[ -n $pid ]] && kill "$pid" 2>/dev/null; done
    rm -rf "$state"
}
trap stop_all EXIT

elapsed() { printf '%d.%01d s' $(($1 / 1000)) $((($1 % 1000) / 100)); }
now_ms() { date +%s%3N; }
step() { printf '\n== %s\n' "$*"; }

run() { # label command...
    local label="$1" t0 rc
    shift
    t0=$(now_ms)
    "$@"
    rc=$?
    echo "-- $label: $([[ $rc == 0 ]] && echo ok || echo "FAILED ($rc)") in $(elapsed $(($(now_ms) - t0)))" >&2
    [[ $rc == 0 ]] || status=1
    return $rc
}

# shellcheck source=lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
# shellcheck source=lib/wine.sh
source "$root/scripts/lib/wine.sh"
# shellcheck source=lib/zephrin.sh
source "$root/scripts/lib/zephrin.sh"

total0=$(now_ms)

step "Builds"
run "configure dev (the sandbox)" cmake --preset dev >/dev/null &&
    run "build the sandbox" cmake --build --preset dev --target tessaly-sandbox -j"$jobs" >/dev/null &&
    run "configure windows" cmake --preset windows >/dev/null &&
    run "build windows" cmake --build --preset windows -j"$jobs" >/dev/null || {
    echo "Wine tests FAILED: the windows tree did not build"
    exit 1
}
have_wine32=1
if ! dpkg -s wine32:i386 >/dev/null 2>&1 && [[ ! -e /usr/lib/i386-linux-gnu/wine ]]; then
    # A 32-bit program cannot start at all without it, and wine may still exit 0.
    echo "wine32:i386 is not installed: Orvane's tests cannot run (see scripts/packages.d/wine.txt)" >&2
    have_wine32=0
    status=1
fi
run "configure installer" cmake --preset installer >/dev/null &&
    run "build installer" cmake --build --preset installer -j"$jobs" >/dev/null || have_wine32=0

# --- lanes ------------------------------------------------------------------------------------
# lane NAME COMMAND...: COMMAND beside the others, in a process group of its own, its output in
# $state/NAME.log, its status and length in $state/NAME.status.
lane() {
    local name=$1
    shift
    set -m
    (
        # What the lane starts (its display, sandbox, servers) ends with it.
        pids=()
        trap 'for pid in "${pids[@]:-}"; do [[ -n $pid ]] && kill "$pid" 2>/dev/null; done' EXIT
        t0=$(now_ms)
        "$@" >"$state/$name.log" 2>&1 </dev/null
        rc=$?
        echo "$rc $(($(now_ms) - t0))" >"$state/$name.status"
    ) &
    lanes+=($!)
    set +m
    lane_names+=("$name")
}
lane_names=()

# A display of its own in DIR; prints nothing, sets DISPLAY in the caller.
display_in() { # DIR
    mkdir -p "$1"
    start_xvfb "$1"
    [[ -s "$1/display" ]] || { echo "Xvfb did not start in $1" >&2; return 1; }
}

# The sandbox and the rough servers of one lane: their ports and CAs go to its tests in the
# environment (Windows paths). A sandbox per lane: a test sets faults on its sandbox for all.
lane_servers() { # DIR
    local dir=$1 certs="$1/rough-certs"
    mkdir -p "$dir"
    start_sandbox "$root/build/dev/tools/sandbox/tessaly-sandbox" "$dir" || {
        echo "the sandbox did not start: $(cat "$dir/sandbox.log")" >&2
        return 1
    }
    export TESSALY_SANDBOX_PORT="$sandbox_port"
    export TESSALY_SANDBOX_PAGE_PORT="${sandbox_pages##*:}"
    export TESSALY_SANDBOX_CA="Z:${sandbox_ca//\//\\}"
    # A CA of the right form that signed nothing the sandbox shows.
    openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=tessaly-wrong-ca -days 2 \
        -keyout "$dir/wrong-ca.key" -out "$dir/wrong-ca.pem" >/dev/null 2>&1 || return 1
    export TESSALY_WRONG_CA="Z:${dir//\//\\}\\wrong-ca.pem"
    # The rough servers (tests/wine/rough_servers.py): a CA nobody trusts, a man in the middle, a
    # server that drips its headers, one that never speaks. Their logs are read by the tests.
    mkdir -p "$dir/rough"
    bash "$root/tests/wine/rough_certs.sh" "$certs" >/dev/null || return 1
    python3 "$root/tests/wine/rough_servers.py" "$dir/rough" "$certs" >"$dir/rough.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 600); do grep -q ready "$dir/rough.out" 2>/dev/null && break; sleep 0.05; done
    grep -q ready "$dir/rough.out" || { echo "the rough servers did not start: $(cat "$dir/rough.out")" >&2; return 1; }
    set -a
    # shellcheck disable=SC1091
    source "$dir/rough/ports.env"
    set +a
    export TESSALY_ROUGH_DIR="Z:${dir//\//\\}\\rough"
    export ROUGH_GOOD_CA="$certs/good-ca.pem"
}

# The CAs the tests trust, in the prefix's user roots (its registry, not this machine's).
trust_cas() { # prefix
    local exe="$root/build/windows/tests/wine/tessaly_wine_trust.exe" ca
    for ca in "$TESSALY_SANDBOX_CA" "Z:${ROUGH_GOOD_CA//\//\\}"; do
        WINEPREFIX="$1" wine "$exe" "$ca" >/dev/null || return 1
    done
}

# The loop's test of a wall clock set back, with the clock of the Wine process under libfaketime
# (the offset file is the test's to rewrite; the monotonic clock stays real).
clock_step_test() { # prefix dir
    local lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1 file="$2/faketime"
    [[ -e $lib ]] || { echo "libfaketime is not installed (faketime): the clock step is not tested" >&2; return 1; }
    echo "+0" >"$file"
    WINEPREFIX="$1" TESSALY_ROUGH_FAKETIME_FILE="Z:${file//\//\\}" FAKETIME_TIMESTAMP_FILE="$file" \
        FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$lib" \
        wine "$root/build/windows/tests/wine/tessaly_wine_tests.exe" \
        --gtest_filter=LoopClockModal.TicksGoOnAfterTheWallClockStepsBack 2>&1 |
        tee "$2/faketime.out" | grep -E "^\[  (PASSED|FAILED|SKIPPED)|ticks in|stepped" >&2
    grep -q "^\[  PASSED  \] 1 test" "$2/faketime.out"
}

# The adapters' suites that share nothing of the desktop with another test program: they run in
# parallel. Every other suite (a new one too) runs in a desktop lane.
apart_suites='FilesTest|FilesBound|KeyStoreTest|KeyStoreOdd|ShellTest|ShellBound|InstanceLockTest|StateStore|DataFiles|ClockTest|RandomTest|Faces/SubstituteTest|ChineseFontTest|WineRun'
apart_regex="^($apart_suites)\\."

# The desktop suites dealt to the lanes, the largest first, each to the lane with the fewest tests.
deal_desktop_suites() {
    ctest --preset windows -N | sed -n 's/^ *Test *#[0-9]*: //p' | grep -Ev "$apart_regex" |
        sed 's/\.[^.]*$//' | sort | uniq -c | sort -k1,1nr -k2 >"$state/suites.txt"
    local -a count
    local n suite best i
    for ((i = 0; i < shards; i++)); do count[i]=0; : >"$state/desktop-$((i + 1)).suites"; done
    while read -r n suite; do
        best=0
        for ((i = 1; i < shards; i++)); do ((count[i] < count[best])) && best=$i; done
        count[best]=$((count[best] + n))
        echo "$suite" >>"$state/desktop-$((best + 1)).suites"
    done <"$state/suites.txt"
}
suites_regex() { # FILE: a ctest regex of the suites in FILE
    local names
    names=$(sed 's/[][\.*^$()+?{}|]/\\&/g' "$1" | paste -sd'|')
    echo "^($names)(\\.|\$)"
}

# The Wine processes of PREFIX that run on another display than this lane's: its desktop, and with
# it the X side of its clipboard, lives on the display of the program that started it.
off_display() { # PREFIX
    local f pid
    for f in $(grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null); do
        grep -qzxF "DISPLAY=$DISPLAY" "$f" 2>/dev/null && continue
        pid=${f#/proc/}
        pid=${pid%/environ}
        [[ -e /proc/$pid ]] && echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
}
on_own_display() { # PREFIX
    local off
    off=$(off_display "$1")
    [[ -z $off ]] || { echo "processes of $1 run on another display than the lane's ($DISPLAY):"; echo "$off"; return 1; } >&2
}

# A desktop lane: its display, prefix (a copy of the 64-bit one, made once), server, sandbox and
# rough servers, then its suites one after another; the first lane also takes the clock step.
desktop_lane() { # N
    local n=$1 dir="$state/desktop-$1" p="$root/build/wineprefix-desktop-$1" regex
    regex=$(suites_regex "$state/desktop-$n.suites")
    display_in "$dir" && export XDG_RUNTIME_DIR="$dir/runtime" && mkdir -m 700 "$XDG_RUNTIME_DIR" &&
        run "the server of $p" wine_server_start "$p" &&
        run "the lane's sandbox and rough servers" lane_servers "$dir" &&
        run "fonts and windows of $p" wine_prefix_settings "$p" &&
        run "trust the test CAs in $p" trust_cas "$p" &&
        run "nothing of $p on another display" on_own_display "$p" || return 1
    local rc=0
    WINEPREFIX="$p" run "ctest windows (wine), suites $(paste -sd' ' "$state/desktop-$n.suites")" \
        ctest --preset windows --timeout 300 -R "$regex" || rc=1
    if [[ $n == 1 ]]; then
        run "the loop after the wall clock steps back (libfaketime)" clock_step_test "$p" "$dir" || rc=1
        if [[ $bench == 1 ]]; then
            WINEPREFIX="$p" run "Wine figures" wine "$root/build/windows/tests/wine/tessaly_wine_bench.exe" || rc=1
        fi
    fi
    return $rc
}

# --- Zephrin.exe end to end: one clean one-minute period, then a period for each of two faults of
# the betting window, one caught before the first click (overlay) and one after the bet button
# (refuse): each must stop at its check and book nothing. The longest lane, started first. All six
# faults walk with TESSALY_E2E_FAULTS="overlay scroll zoom disabled refuse slow-bet" (seven
# minutes); the phase stays under five. Its own command, not ctest (here a missing tool, its exit
# 77, fails the run).
TESSALY_E2E_PERIODS=${TESSALY_E2E_PERIODS:-1} \
    TESSALY_E2E_FAULTS=${TESSALY_E2E_FAULTS-overlay refuse} \
    lane e2e bash "$root/tests/wine/zephrin_e2e.sh" "$root/build/windows"

# --- The prefixes and their servers -------------------------------------------------------------
step "Prefixes"
# The display is there before the first wine call of a prefix, or windows come back NULL.
export XDG_RUNTIME_DIR="$state/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
display_in "$state/main" || exit 1
desktop_prefixes=()
for ((i = 1; i <= shards; i++)); do desktop_prefixes+=("$root/build/wineprefix-desktop-$i"); done
if run "the 64-bit prefix" wine_prefix_boot "$prefix64" win64; then
    for p in "${desktop_prefixes[@]}"; do
        [[ -f "$p/system.reg" ]] || run "copy the 64-bit prefix to $p" cp -a "$prefix64" "$p"
    done
    run "the server of $prefix64" wine_server_start "$prefix64" && servers+=("$prefix64")
    # A desktop prefix's server starts in its lane, with the lane's display: the desktop of the
    # prefix's first program, which holds the X side of its clipboard, is on that program's
    # display, and the main one is the win64 lane's.
    for p in "${desktop_prefixes[@]}"; do [[ -f "$p/system.reg" ]] && servers+=("$p"); done
fi
if [[ $have_wine32 == 1 ]]; then
    # Its own lane: its boot is the slowest step of a fresh machine, and nothing else waits for it.
    orvane_32() {
        WINEARCH=win32 run "the 32-bit prefix" wine_prefix_boot "$prefix32" win32 &&
            run "the server of the 32-bit prefix" wine_server_start "$prefix32" || return 1
        WINEPREFIX="$prefix32" WINEARCH=win32 run "ctest installer, 32-bit Windows" ctest --preset installer --timeout 300
    }
    servers+=("$prefix32")
    lane orvane-32 orvane_32
fi

if [[ ${#servers[@]} -gt 0 && ${servers[0]} == "$prefix64" ]]; then
    run "fonts and windows of the 64-bit prefix" wine_prefix_settings "$prefix64" || true
    # The 64-bit prefix's own lane, one ctest after another (each in parallel inside): the unit
    # tests, the suites apart (they reach no server: no sandbox, no CA), Orvane in 64-bit Windows.
    prefix64_lane() {
        local rc=0
        WINEPREFIX="$prefix64" run "ctest windows (unit)" ctest --preset windows-unit --timeout 300 -j"$jobs" || rc=1
        WINEPREFIX="$prefix64" run "ctest windows (wine), the suites apart" \
            ctest --preset windows --timeout 300 -j"$jobs" -R "$apart_regex" || rc=1
        if [[ $have_wine32 == 1 ]]; then
            WINEPREFIX="$prefix64" run "ctest installer, 64-bit Windows" ctest --preset installer --timeout 300 || rc=1
        fi
        return $rc
    }
    lane win64 prefix64_lane
    deal_desktop_suites
    for ((i = 1; i <= shards; i++)); do
        [[ -s "$state/desktop-$i.suites" ]] && lane "desktop-$i" desktop_lane "$i"
    done
else
    echo "the 64-bit prefix could not be made: the Windows tests did not run" >&2
    status=1
fi

# --- The lanes' results, in a fixed order ---------------------------------------------------------
for pid in "${lanes[@]}"; do wait "$pid"; done
lanes=()
summary=()
for name in "${lane_names[@]}"; do
    step "$name"
    cat "$state/$name.log"
    read -r rc ms <"$state/$name.status" 2>/dev/null || { rc=1; ms=0; }
    [[ $rc == 0 ]] || status=1
    summary+=("$(printf '%-10s %8s  %s' "$name" "$(elapsed "$ms")" "$([[ $rc == 0 ]] && echo ok || echo "FAILED ($rc)")")")
done

# The Windows ZIP (Zephrin.exe, Orvane.exe, zephrin.ini, README.txt), made and its contents checked.
step "The Windows package"
run "Tessaly-<version>-win64.zip" bash "$root/scripts/windows-package.sh"

step "Lanes"
printf '%s\n' "${summary[@]}"
echo
echo "Wine tests $([[ $status == 0 ]] && echo passed || echo FAILED) in $(elapsed $(($(now_ms) - total0)))"
exit $status
