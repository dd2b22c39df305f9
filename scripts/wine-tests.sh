#!/usr/bin/env bash
# Cross-builds for Windows with MinGW-w64 and runs the tests under Wine:
#   - the core's unit tests, x86_64 (build tree build/mingw, ctest label unit);
#   - Orvane, i686, with its test components and its integration test (build tree build/installer),
#     once in a 64-bit Wine prefix (components go to syswow64) and once in a 32-bit one (system32).
# The prefixes are private, live under build/ and are reused when present.
# Exits non-zero when any build or test fails. Needs the packages of scripts/packages.d/wine.txt.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${TESSALY_JOBS:-8}"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no prompts to install Mono or Gecko
prefix64="$root/build/wineprefix"
prefix32="$root/build/wineprefix32"

status=0
started_servers=()

elapsed() { printf '%d.%01d s' $(($1 / 1000)) $((($1 % 1000) / 100)); }
now_ms() { date +%s%3N; }
step() { printf '\n== %s\n' "$*"; }

stop_servers() {
    for p in "${started_servers[@]}"; do
        WINEPREFIX="$p" wineserver -k 2>/dev/null || true
    done
}
trap stop_servers EXIT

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

step "core unit tests, x86_64 under Wine"
if run "64-bit prefix" prepare_prefix "$prefix64" win64 &&
    run "configure mingw" cmake --preset mingw >/dev/null &&
    run "build mingw" cmake --build --preset mingw -j"$jobs" >/dev/null; then
    WINEPREFIX="$prefix64" run "ctest mingw (unit)" ctest --preset mingw -j"$jobs"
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

echo
echo "Wine tests $([[ $status == 0 ]] && echo passed || echo FAILED) in $(elapsed $(($(now_ms) - total0)))"
exit $status
