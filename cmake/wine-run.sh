#!/bin/sh
# The cross builds' emulator: runs a Windows program of the tree under Wine, in the prefix the
# caller names (WINEPREFIX; scripts/wine-tests.sh names its own).
#
# A test program's list of tests (--gtest_list_tests) is read once, when the program is built,
# never at a ctest call. That read runs in a prefix of the build tree's own and without a display:
# a build never makes or touches the user's ~/.wine, and the prefixes the tests run in are made
# by the test script with its display. Its server and Wine's services start first with no output
# of the build's, so the build does not wait for them to end.
#   wine-run.sh PROGRAM ARGS...
case " $* " in
*" --gtest_list_tests "*)
    program=$1
    tree=$(cd "$(dirname "$program")" && pwd)
    while [ "$tree" != / ] && [ ! -f "$tree/CMakeCache.txt" ]; do tree=$(dirname "$tree"); done
    export WINEPREFIX="$tree/wineprefix-list" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    unset DISPLAY WAYLAND_DISPLAY
    # Several programs of the tree may be listed at once: one makes the prefix, the others wait.
    exec 9>"$tree/wineprefix-list.lock"
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init </dev/null >/dev/null 2>&1
        wineserver -w
    fi
    # Ten seconds after the last listing (the delay is part of the option: "-p 10" would be a
    # server that never ends, and "10" a stray argument).
    wineserver -p10 </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    flock -u 9
    exec 9>&-
    ;;
esac
exec wine "$@"
