# Sourced by the scripts that run Zephrin under Xvfb and work its window as its user would, with
# real pointer clicks (xdotool, through XTest) at the places the window shows its controls.
#
# zephrin_window PID      waits (20 s at most) for the process's visible window, prints its id
# control_point NAME      prints "X Y", the centre of control NAME inside the window, read from
#                         the layout table of the window (src/window/layout.cpp)
# press_control WID NAME  clicks the centre of control NAME in window WID at its screen point
# trace_count FILE MARK   how many actions at MARK (M:SS) the trace file holds

zephrin_layout=${zephrin_layout:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/src/window/layout.cpp}

zephrin_window() {
    local pid=$1 wid=""
    for _ in $(seq 200); do
        wid=$(xdotool search --pid "$pid" --onlyvisible 2>/dev/null | head -n1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || return 1
    echo "$wid"
}

# One row of the layout table: x, y, width and height inside the parent, then the parent.
layout_row() {
    sed -n "s/^ *Row{u\"$1\", -1, \([A-Z0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)[,}].*/\2 \3 \4 \5 \1/p" \
        "$zephrin_layout" | head -n1
}

control_point() {
    local row x y w h parent px=0 py=0
    row=$(layout_row "$1")
    [ -n "$row" ] || { echo "no place for $1 in $zephrin_layout" >&2; return 1; }
    read -r x y w h parent <<<"$row"
    # A control inside a frame sits at the frame's place plus its own (frames hold no other frame
    # but Frame4, which sits in Frame3).
    while [ "$parent" != W ]; do
        local frame=Frame${parent#F} fx fy fw fh
        row=$(layout_row "$frame")
        [ -n "$row" ] || { echo "no place for $frame in $zephrin_layout" >&2; return 1; }
        read -r fx fy fw fh parent <<<"$row"
        px=$((px + fx))
        py=$((py + fy))
    done
    echo "$((px + x + w / 2)) $((py + y + h / 2))"
}

press_control() {
    local wid=$1 name=$2 geometry wx wy cx cy
    geometry=$(xdotool getwindowgeometry --shell "$wid") || return 1
    wx=$(sed -n 's/^X=//p' <<<"$geometry")
    wy=$(sed -n 's/^Y=//p' <<<"$geometry")
    read -r cx cy < <(control_point "$name") || return 1
    xdotool mousemove --sync "$((wx + cx))" "$((wy + cy))" click 1
}

trace_count() {
    [ -f "$1" ] || { echo 0; return; }
    awk -v mark="$2" '$1 == mark { n++ } END { print n + 0 }' "$1"
}
