# Sourced by the scripts that run programs under Wine: prefixes, their server, their settings.
#
# wine_prefix_settings PREFIX: Chinese text, where the faces the program asks for by name map to
# WenQuanYi Zen Hei (fonts-wqy-zenhei) and the dialog fonts link to it for the characters they
# lack; windows left unmanaged: with no window manager on the display, Wine would wait two
# seconds for one at every window's end. Fails when the prefix's registry refuses a value.
wine_prefix_settings() {
    local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion' face
    WINEPREFIX="$1" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || return 1
    for face in "Microsoft YaHei" "SimSun" "NSimSun" "SimHei"; do
        WINEPREFIX="$1" wine reg add "$key\FontSubstitutes" /v "$face" /d "WenQuanYi Zen Hei" /f >/dev/null 2>&1 || return 1
    done
    for face in "Tahoma" "Microsoft Sans Serif" "MS Shell Dlg"; do
        WINEPREFIX="$1" wine reg add "$key\FontLink\SystemLink" /v "$face" /t REG_MULTI_SZ \
            /d "wqy-zenhei.ttc,WenQuanYi Zen Hei" /f >/dev/null 2>&1 || return 1
    done
}

# wine_prefix_boot PREFIX [ARCH]: makes the prefix when it is not there yet (wineboot, with the
# caller's display: a prefix made without one gives no windows later) and waits for the server of
# the boot to end, so that the prefix's files are whole and the next server is the caller's.
wine_prefix_boot() {
    local p=$1 arch=${2:-win64}
    [ -f "$p/system.reg" ] && return 0
    rm -rf "$p"
    mkdir -p "$(dirname "$p")"
    WINEPREFIX="$p" WINEARCH="$arch" wineboot --init </dev/null >/dev/null 2>&1 || return 1
    WINEPREFIX="$p" wineserver -w
}

# wine_server_start PREFIX: one server for the prefix until wineserver -k, with Wine's services
# (services.exe, plugplay, winedevice, svchost) started by it at once. A program then starts in a
# tenth of a second instead of seconds, and no service is started by a test program under ctest,
# whose output it would keep open (ctest waits for it). "wineserver -p" does nothing while a
# server of the prefix still runs, so one left by an earlier run is ended first. It ends by
# itself 15 minutes after its last program, should nobody stop it.
wine_server_start() {
    WINEPREFIX="$1" wineserver -k 2>/dev/null
    WINEPREFIX="$1" wineserver -w
    WINEPREFIX="$1" wineserver -p900 </dev/null >/dev/null 2>&1 || return 1
    WINEPREFIX="$1" wine cmd /c exit </dev/null >/dev/null 2>&1
}
