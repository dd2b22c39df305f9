# Sourced by tests/wine/zephrin_e2e.sh: where a control of Zephrin's window lies on the screen.
# zephrin_control_point NAME prints "X Y": the client area's origin of Zephrin's main window (the
# window's place, read from Win32 by the betting window's --client-origin, so that the frame and
# caption Wine draws around it are left out) plus the control's designed place, the centre of its
# row in the window's layout table (scripts/lib/zephrin.sh reads it). Wine's screen is 96 DPI,
# at which the designed places are the pixels. Needs: window_exe, out, winpath.
zephrin_main_class=TessalyZephrinWindow
. "$top/scripts/lib/zephrin.sh"

zephrin_control_point() {
    local ox oy cx cy
    rm -f "$out/origin.txt"
    wine "$window_exe" --client-origin "$zephrin_main_class" "$(winpath "$out/origin.txt")" >/dev/null 2>&1 || return 1
    read -r ox oy <"$out/origin.txt" || return 1
    read -r cx cy < <(control_point "$1") || return 1
    echo "$((ox + cx)) $((oy + cy))"
}
