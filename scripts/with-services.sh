#!/usr/bin/env bash
# Runs a command with the services the tests need, each private to this run and stopped by
# process id afterwards: a D-Bus session with an unlocked keyring, and an Xvfb display.
#   scripts/with-services.sh COMMAND ARGS...
set -euo pipefail

state=$(mktemp -d /tmp/tessaly-services.XXXXXX)
chmod 700 "$state"
pids=()
cleanup() {
    for pid in "${pids[@]:-}"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
    [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
    rm -rf "$state"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$state/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export TESSALY_TEST_HOME="$state/home"
mkdir -p "$TESSALY_TEST_HOME"

# The keyring first, without a display: a locked keyring with a display asks for a password.
unset DISPLAY
if command -v dbus-launch >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
    eval "$(HOME=$TESSALY_TEST_HOME dbus-launch --sh-syntax)"
    pids+=("$DBUS_SESSION_BUS_PID")
    # --unlock reads the password from standard input and creates the login keyring with it.
    eval "$(echo -n tessaly-test | HOME=$TESSALY_TEST_HOME gnome-keyring-daemon --unlock --components=secrets)"
    export GNOME_KEYRING_CONTROL
fi

if command -v Xvfb >/dev/null; then
    . "$(dirname "$0")/lib/xvfb.sh"
    start_xvfb "$state"
fi

"$@"
