#!/usr/bin/env bash
# The Debian package, tested by installing it (as root, on a machine that may install packages):
# builds tessaly_<version>_amd64.deb from the release preset, runs lintian on it, installs it with
# apt-get, validates the installed menu entry and metainfo, runs the installed /usr/bin/zephrin
# under Xvfb as an unprivileged user (its zephrin.ini and calibrated shezhi.ini in that user's
# $XDG_CONFIG_HOME/zephrin) against the sandbox for one period (the page's references taken at
# 试点, then 自动, both pressed by pointer clicks), until the sandbox's betting page has recorded a
# bet and the period is settled, then purges the package and checks that nothing of it is left
# under /usr or /etc.
#   bash scripts/package-test.sh
#   bash scripts/package-test.sh --build-only   the release build alone (scripts/test.sh tests later)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
say() { echo "package-test: $*"; }
fail() {
    say "FAILED: $*"
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "run as root: the test installs and purges the package"
# One package test at a time on this machine: another one's install or purge would move the same
# package and the same snapshot of /usr and /etc under this one. The lock is held by flock itself
# (-o), so no program the test starts keeps it.
lock=/run/lock/tessaly-package-test.lock
if [ "${1:-}" != --build-only ] && [ "${TESSALY_PACKAGE_LOCK:-}" != "$lock" ]; then
    flock -n "$lock" true || say "waiting for the package test of another tree to end"
    TESSALY_PACKAGE_LOCK=$lock flock -o -w 1800 -E 75 "$lock" bash "$top/scripts/package-test.sh" "$@" && exit 0 || rc=$?
    [ "$rc" = 75 ] && say "FAILED: another package test held $lock for 30 minutes"
    exit "$rc"
fi
# The purge takes an administrator's edits of /etc/zephrin/zephrin.ini with it: a tessaly that
# dpkg already knows is left alone unless the machine is a throwaway (CI) or FORCE=1 says so.
known=$(dpkg-query -W -f='${db:Status-Abbrev}' tessaly 2>/dev/null || true)
if [ -n "$known" ] && [ "${known:0:2}" != "un" ] && [ "${FORCE:-}" != 1 ] && [ "${CI:-}" != true ]; then
    fail "tessaly is already known to dpkg ($known); the test would purge it and /etc/zephrin. Remove it first, or run with FORCE=1"
fi

bash scripts/deps.sh
# Only what the package holds and the sandbox the test runs it against: cpack's install step
# builds nothing more (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY), so the release tests and benchmarks
# are left for the scripts that run them.
jobs=${JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build --preset release -j"$jobs" --target tessaly_package_files tessaly-sandbox
[ "${1:-}" = --build-only ] && exit 0
build=build/release
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in $build/CPackConfig.cmake"
rm -f "$build"/tessaly_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || {
    cat "$build/cpack.log"
    fail "cpack"
}
deb="$build/tessaly_${version}_amd64.deb"
[ -f "$deb" ] || fail "cpack wrote no $deb"
say "built $deb"

# --- The package as a file ------------------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Package)" = tessaly ] || fail "the package is not named tessaly"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not the project's ($version)"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries: $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Recommends)" = "fonts-wqy-zenhei, gnome-keyring | kwalletmanager, xdg-utils" ] ||
    fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)'"
lintian --fail-on error "$deb" | tee "$build/lintian.txt" ||
    fail "lintian found errors in $deb"
say "lintian: no error ($(grep -c '^W:' "$build/lintian.txt" || true) warnings)"
# Built the way Debian builds its programs: fortified, with read-only relocations bound at start.
! grep -E 'hardening-no-(bindnow|fortify-functions|relro|pie)' "$build/lintian.txt" ||
    fail "the program lacks Debian's hardening"

# --- Installed --------------------------------------------------------------------------------
export DEBIAN_FRONTEND=noninteractive
[ -n "$known" ] && [ "${known:0:2}" != "un" ] && apt-get purge -y tessaly >/dev/null
# Everything under /usr and /etc before the install, to hold the purge against.
snapshot() { find /usr /etc -xdev 2>/dev/null | LC_ALL=C sort; }
snapshot >"$build/before-install.txt"
apt-get install -y "./$deb" >"$build/apt-install.log" 2>&1 || {
    cat "$build/apt-install.log"
    fail "apt-get install"
}
trap 'apt-get purge -y tessaly >/dev/null 2>&1 || true' EXIT
installed=$(dpkg -L tessaly)
for f in /usr/bin/zephrin /usr/share/applications/org.tessaly.Zephrin.desktop \
    /usr/share/metainfo/org.tessaly.Zephrin.metainfo.xml /usr/share/icons/hicolor/scalable/apps/org.tessaly.Zephrin.svg \
    /usr/share/icons/hicolor/48x48/apps/org.tessaly.Zephrin.png /usr/share/icons/hicolor/256x256/apps/org.tessaly.Zephrin.png \
    /usr/share/man/man1/zephrin.1.gz /usr/share/doc/tessaly/copyright /etc/zephrin/zephrin.ini \
    /usr/bin/zephrin-backtest /usr/share/man/man1/zephrin-backtest.1.gz; do
    grep -qx "$f" <<<"$installed" && [ -e "$f" ] || fail "$f is not installed"
done
dpkg-query -W -f='${Conffiles}\n' tessaly | grep -q '^ /etc/zephrin/zephrin.ini ' ||
    fail "/etc/zephrin/zephrin.ini is no conffile"
cmp -s /etc/zephrin/zephrin.ini packaging/zephrin.ini || fail "the installed zephrin.ini is not the shipped one"
desktop-file-validate /usr/share/applications/org.tessaly.Zephrin.desktop || fail "desktop-file-validate"
# The menu entry's icon, by the name the entry gives: drawn and in both bitmap sizes.
icon=$(sed -n 's/^Icon=//p' /usr/share/applications/org.tessaly.Zephrin.desktop)
[ -n "$icon" ] || fail "the menu entry names no Icon="
for f in "/usr/share/icons/hicolor/scalable/apps/$icon.svg" "/usr/share/icons/hicolor/48x48/apps/$icon.png" \
    "/usr/share/icons/hicolor/256x256/apps/$icon.png"; do
    grep -qx "$f" <<<"$installed" && [ -s "$f" ] || fail "the menu entry's icon $icon has no $f"
done
# The metainfo launches the menu entry that is installed.
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' \
    /usr/share/metainfo/org.tessaly.Zephrin.metainfo.xml)
[ -n "$launchable" ] && [ -f "/usr/share/applications/$launchable" ] ||
    fail "the metainfo's <launchable> is '$launchable', no installed desktop file"
appstreamcli validate --no-net /usr/share/metainfo/org.tessaly.Zephrin.metainfo.xml || fail "appstreamcli validate"
file -b /usr/share/icons/hicolor/256x256/apps/org.tessaly.Zephrin.png | grep -q '256 x 256' || fail "the 256 px icon"
file -b /usr/share/icons/hicolor/48x48/apps/org.tessaly.Zephrin.png | grep -q '48 x 48' || fail "the 48 px icon"
man -l /usr/share/man/man1/zephrin.1.gz >/dev/null 2>&1 || fail "the manual page does not format"
man -l /usr/share/man/man1/zephrin-backtest.1.gz >/dev/null 2>&1 || fail "zephrin-backtest's manual page does not format"
/usr/bin/zephrin-backtest --help | grep -q "zephrin-backtest fetch" || fail "the installed zephrin-backtest does not run"
# The one version, everywhere: the program (its window shows it), the metainfo, the manual page.
grep -aq "$version" /usr/bin/zephrin || fail "the installed program does not carry the version $version"
grep -q "<release version=\"$version\"" /usr/share/metainfo/org.tessaly.Zephrin.metainfo.xml ||
    fail "the metainfo's release is not $version"
zcat /usr/share/man/man1/zephrin.1.gz | grep -q "\"Tessaly $version\"" || fail "the manual page's version is not $version"
say "installed; the menu entry, the metainfo and the icons validate"

# --- The installed program, run by a user, against the sandbox ------------------------------
state=$(mktemp -d "${TMPDIR:-/tmp}/zephrin-package.XXXXXX")
chmod 755 "$state"
pids=()
. scripts/lib/zephrin.sh
cleanup() {
    end_and_remove "$state"
}
# A failed run leaves the machine as it found it.
trap 'cleanup; apt-get purge -y tessaly >/dev/null 2>&1 || true' EXIT

# The user: nobody, with a home of its own here. The program folder /usr/bin is read-only to it.
user=nobody
group=$(id -gn "$user")
home="$state/home"
config="$home/.config"
mkdir -p "$config/zephrin" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"

start_sandbox "$build/tools/sandbox/tessaly-sandbox" "$state" ||
    fail "the sandbox did not start: $(cat "$state/sandbox.log")"
pages=$sandbox_pages
cp "$sandbox_ca" "$home/sandbox-ca.pem"
trace="$home/trace.txt"
{
    echo "# The package test's user: Zephrin against the sandbox on loopback."
    zephrin_ini "$home/sandbox-ca.pem" "$(sandbox_site_lines)" "traceFile=$trace"
} >"$config/zephrin/zephrin.ini"

export XDG_RUNTIME_DIR="$state/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
. scripts/lib/xvfb.sh
start_xvfb "$state"

start_chromium "$state" --lang=zh-CN
page_points || fail "the betting page published no layout"
calibrated_settings 1,2,4,8,16,32,64 >"$config/zephrin/shezhi.ini"
chown -R "$user:$group" "$home"

# The installed program, started as the user starts it from the menu.
start_zephrin() { # LOG
    setpriv --reuid="$user" --regid="$group" --clear-groups \
        env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" XDG_CONFIG_HOME="$config" \
        XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" LANG=C.UTF-8 \
        /usr/bin/zephrin >"$1" 2>&1 &
    zpid=$!
    pids+=($zpid)
}

# Without a file of the user's, the system-wide one is read: a trace file named there (the
# administrator's edit, which the purge must remove as well) is created at start-up.
mv "$config/zephrin/zephrin.ini" "$state/user-zephrin.ini"
printf 'traceFile=%s\n' "$home/etc-trace.txt" >>/etc/zephrin/zephrin.ini
start_zephrin "$state/zephrin-etc.log"
zephrin_window "$zpid" >/dev/null || fail "the installed Zephrin showed no window: $(cat "$state/zephrin-etc.log")"
[ -e "$home/etc-trace.txt" ] || fail "the installed Zephrin did not read /etc/zephrin/zephrin.ini"
kill "$zpid"
wait "$zpid" 2>/dev/null || true
say "with no file of the user's, the installed Zephrin read /etc/zephrin/zephrin.ini"
mv "$state/user-zephrin.ini" "$config/zephrin/zephrin.ini"

start_zephrin "$state/zephrin.log"
wid=$(zephrin_shown "$zpid" "$state/zephrin.log") ||
    fail "the installed Zephrin showed no window: $(cat "$state/zephrin.log")"

# The window's class is the one the menu entry names, so the desktop groups it under the entry.
wm_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/org.tessaly.Zephrin.desktop)
xprop -id "$wid" WM_CLASS | grep -q "\"$wm_class\"" || fail "WM_CLASS is $(xprop -id "$wid" WM_CLASS), not $wm_class"
say "the window's $(xprop -id "$wid" WM_CLASS | sed 's/(STRING)//') matches the menu entry"
grep -q "zephrin\.ini" "$state/zephrin.log" && fail "the user's zephrin.ini had problems: $(cat "$state/zephrin.log")"

# 试点 takes the page's references into the user's state folder, then 自动, pressed with the
# pointer, starts checked.
take_references "$wid" "$home/.local/state/zephrin" clears || fail "试点 took no references"
press_start "$wid" "$state" || fail "the press on 自动 did not take"
say "自动 pressed in the installed Zephrin (pid $zpid); waiting for one period"

# One period: the bet the page records, then its settlement against the next draw.
bet_mark=0:35
settle_mark=0:11
page_bets() { curl -sf "$pages/bet/record" | jq '[.events[] | select(.type == "bet")] | length'; }
# A press after a period's "0:15" bets only once the next "0:15" has prepared the bet: the first
# bet may come almost two periods after the press.
until=$((SECONDS + 140))
until [ "$(page_bets)" -ge 1 ]; do
    kill -0 "$zpid" 2>/dev/null || fail "Zephrin ended: $(cat "$state/zephrin.log")"
    [ "$SECONDS" -lt "$until" ] ||
        fail "no bet reached the sandbox's page in 140 s; the trace: $(tail -20 "$trace"); the log: $(cat "$state/zephrin.log")"
    sleep 0.5
done
[ "$(trace_count "$trace" "$bet_mark")" -ge 1 ] || fail "the page has a bet but the trace no bet mark"
bet_ms=$(awk -v m="$bet_mark" '$1 == m { print $3; exit }' "$trace")
until=$((SECONDS + 60))
until awk -v m="$settle_mark" -v t="$bet_ms" '$1 == m && $3 > t { found = 1 } END { exit !found }' "$trace"; do
    kill -0 "$zpid" 2>/dev/null || fail "Zephrin ended: $(cat "$state/zephrin.log")"
    [ "$SECONDS" -lt "$until" ] || fail "the period with the bet was not settled in 60 s"
    sleep 0.5
done
say "one period: the page recorded $(page_bets) bet(s) and the period was settled"
# 保存设置 saves the settings file where the installed program keeps it: the user's folder,
# since the user cannot write /usr/bin.
saved=$(stat -c %y "$config/zephrin/shezhi.ini")
press_control "$wid" CmdSave
until=$((SECONDS + 10))
until [ "$(stat -c %y "$config/zephrin/shezhi.ini")" != "$saved" ]; do
    [ "$SECONDS" -lt "$until" ] || fail "保存设置 did not save $config/zephrin/shezhi.ini"
    sleep 0.2
done
[ ! -e /usr/bin/shezhi.ini ] || fail "settings were written beside the installed program"
say "保存设置 saved the settings file in the user's \$XDG_CONFIG_HOME/zephrin"
kill "$zpid"
wait "$zpid" 2>/dev/null || true

# Root may write /usr/bin, yet the installed program keeps root's settings in root's own folder.
root_home="$state/root-home"
root_config="$root_home/.config"
mkdir -p "$root_config/zephrin" "$root_home/runtime"
chmod 700 "$root_home/runtime"
sed "s|^traceFile=.*|traceFile=$root_home/trace.txt|" "$config/zephrin/zephrin.ini" >"$root_config/zephrin/zephrin.ini"
cp "$config/zephrin/shezhi.ini" "$root_config/zephrin/shezhi.ini"
touch -d '2000-01-01' "$root_config/zephrin/shezhi.ini"
snapshot >"$state/usr-before-root.txt"
env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$root_home" XDG_CONFIG_HOME="$root_config" \
    XDG_CACHE_HOME="$root_home/.cache" XDG_RUNTIME_DIR="$root_home/runtime" LANG=C.UTF-8 \
    /usr/bin/zephrin >"$state/zephrin-root.log" 2>&1 &
zpid=$!
pids+=($zpid)
wid=$(zephrin_shown "$zpid" "$state/zephrin-root.log") ||
    fail "the installed Zephrin run by root showed no window: $(cat "$state/zephrin-root.log")"
press_control "$wid" CmdSave
until=$((SECONDS + 10))
until [ "$(stat -c %Y "$root_config/zephrin/shezhi.ini")" -gt 946684800 ]; do
    [ "$SECONDS" -lt "$until" ] || fail "保存设置 run by root did not save $root_config/zephrin/shezhi.ini"
    sleep 0.2
done
kill "$zpid"
wait "$zpid" 2>/dev/null || true
written=$(comm -13 "$state/usr-before-root.txt" <(snapshot) | grep '^/usr' || true)
[ -z "$written" ] || fail "the installed Zephrin run by root wrote under /usr: $written"
say "run by root, the installed Zephrin saved in root's \$XDG_CONFIG_HOME/zephrin and wrote nothing under /usr"
cleanup
trap - EXIT

# --- Purged -----------------------------------------------------------------------------------
apt-get purge -y tessaly >"$build/apt-purge.log" 2>&1 || {
    cat "$build/apt-purge.log"
    fail "apt-get purge"
}
left=()
while IFS= read -r f; do
    case "$f" in /usr | /usr/* | /etc | /etc/*) ;; *) continue ;; esac
    # The folders the package shares with others stay (dpkg removes only the ones it created).
    [ -d "$f" ] && [ -n "$(dpkg -S "$f" 2>/dev/null)" ] && continue
    [ -e "$f" ] && left+=("$f")
done <<<"$installed"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
[ ! -e /etc/zephrin ] || fail "/etc/zephrin is left after the purge"
# Not only the package's own files: whatever appeared under /usr or /etc since the install and
# is still there belongs to a package the install brought in (a dependency), or is one of the
# caches the package's triggers rebuild; anything else is left behind by the package or its
# program. Nothing that was there before may have gone either.
caches='^(/usr/share/icons/[^/]*/icon-theme\.cache|/usr/share/applications/mimeinfo\.cache|/usr/share/mime(/.*)?|/etc/ld\.so\.cache|/usr/share/info/dir|/usr/share/glib-2\.0/schemas/gschemas\.compiled|/usr/lib/[^/]*/gdk-pixbuf-2\.0/.*/loaders\.cache|.*/__pycache__(/.*)?)$'
snapshot >"$build/after-purge.txt"
new=$(comm -13 "$build/before-install.txt" "$build/after-purge.txt" | grep -Ev "$caches" || true)
if [ -n "$new" ]; then
    # dpkg -S answers "package[, package]: path" for the paths some installed package owns.
    owned=$(tr '\n' '\0' <<<"$new" | xargs -0 -r dpkg -S 2>/dev/null | sed 's/^[^:]*: //' | LC_ALL=C sort -u || true)
    new=$(comm -23 <(echo "$new") <(echo "$owned"))
fi
[ -z "$new" ] || fail "left under /usr or /etc after the purge, of no installed package: $(echo $new)"
gone=$(comm -23 "$build/before-install.txt" "$build/after-purge.txt" | grep -Ev "$caches" || true)
[ -z "$gone" ] || fail "gone from /usr or /etc after the install and purge: $(echo $gone)"
say "purged; nothing of the package is left under /usr or /etc"
