# Sourced by the scripts that run Zephrin.exe under Wine on a display without a window manager.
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
