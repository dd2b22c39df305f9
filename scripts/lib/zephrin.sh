# Sourced by the scripts that run Zephrin under Xvfb against the sandbox and work its window as
# its user would, with real pointer clicks (xdotool, through XTest) at the places the window shows
# its controls. The functions that start a process append its pid to the caller's `pids` array.
#
# The sandbox and the betting page:
# start_sandbox BINARY DIR [LOG]   starts the sandbox (its state in DIR/sandbox, its ports and CA in
#                                  DIR/sandbox.out, its log in LOG, DIR/sandbox.log by default) and
#                                  waits for it; sets sandbox_port, sandbox_pages (the page's base
#                                  URL) and sandbox_ca
# zephrin_ini CA [LINE...]         prints a zephrin.ini against the sandbox (the draw service trusted
#                                  with CA, the betting page), then the LINEs as they are
# sandbox_site_lines               prints the ini lines of the access key and the sandbox's other pages
# start_chromium DIR [FLAG...]     Chromium with the betting page as a 600x460 app window at 0,0, its
#                                  profile and home in DIR, its output in DIR/chromium.log; its offer
#                                  to translate the page (a bar over the page's top row) is off
# sandbox_draws_served             how many draw documents the sandbox has served (digits, known key)
# page_points                      waits (30 s at most) for the page to publish its buttons' screen
#                                  points; sets page_points_text
# page_point NAME                  prints "X,Y", the page's centre of button NAME
# calibrated_settings STAKES       prints lottery 0's settings file calibrated to the page, with the
#                                  stake sequence STAKES
#
# Zephrin's window:
# zephrin_window PID               waits (20 s at most) for the process's visible window, prints its id
# move_beside_page WID            moves the window to 620,0, beside the page; fails when it did not move
# zephrin_shown PID LOG [RUN]      waits for the window, moves it beside the page, waits until LOG
#                                  says the window of run RUN (1 by default) is shown; prints its id;
#                                  fails when there is no window or it could not be moved
# control_point NAME               prints "X Y", the centre of control NAME inside the window, read from
#                                  the layout table of the window (src/window/layout.cpp)
# window_origin WID                prints "X Y", the window's place on the screen
# press_control WID NAME           clicks the centre of control NAME in window WID at its screen point
# control_shot WID NAME FILE       a picture of the centre (36x24) of control NAME in FILE, the pointer
#                                  moved off it first, to tell whether a press took
# differs FILE FILE                true when the two pictures differ in any pixel
# press_start WID DIR              presses 自动 until its look changes (3 tries); fails when it never did,
#                                  or at once when 自动 asks to bet unchecked instead (the page's
#                                  references missing or stale: such a run is not the one asked
#                                  for); the button's look before and after the last press in
#                                  DIR/before.png and DIR/after.png
# press_start_unchecked WID DIR    presses 自动 for a run meant to bet unchecked: answers its
#                                  question about the missing references Yes, then checks as
#                                  press_start does
# trace_count FILE MARK            how many actions at MARK (M:SS) the trace file holds
#
# Zephrin's boxes and the page references (试点 clicks each digit twice, captures the points):
# zephrin_boxes WID                prints the ids of the visible windows of WID's process but WID
# await_box TITLE SECONDS          waits (SECONDS at most) for a box whose title holds TITLE (the
#                                  lottery and the step: "…试点", "…自动投注"), other than the one
#                                  answered last, and prints its id
# answer_box TITLE [KEY] [SECONDS] await_box (3 s by default), gives the box the keyboard and
#                                  presses KEY (Return by default: its default button, Yes or OK;
#                                  y and n answer a question), then waits until the box is gone;
#                                  fails when none showed or it stayed
# references_stamp DIR             prints the change time of the references file in the state
#                                  folder DIR (page-*.ref), "none" without one
# answer_references WID DIR [KIND] answers the boxes of the references as a user does: the notice
#                                  before the clicks Yes, the page kind question (KIND clears: the
#                                  page clears its row after a bet, Yes; keeps: No); waits until
#                                  the references file in the state folder DIR is written, closes
#                                  the report and waits until no other window of Zephrin's shows
# take_references WID DIR [KIND]   presses 试点 with a pointer click, then answer_references
#
# The end of a run:
# end_and_remove DIR               ends the caller's `pids` (the last started first) and waits for
#                                  them, then for every process still working in DIR (Chromium's
#                                  helpers outlive its browser process for a moment and write its
#                                  profile meanwhile), and only then removes DIR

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

# Beside the page, not over it: the window is topmost and would catch the clicks. Without a window
# manager the place asked for is the place the window gets, so anything else is a failure.
move_beside_page() {
    local wid=$1 geometry
    for _ in 1 2 3; do
        xdotool windowmove --sync "$wid" 620 0 >/dev/null 2>&1 || true
        geometry=$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null) || return 1
        if [ "$(sed -n 's/^X=//p' <<<"$geometry")" = 620 ] && [ "$(sed -n 's/^Y=//p' <<<"$geometry")" = 0 ]; then
            return 0
        fi
        sleep 0.5
    done
    echo "the window $wid did not move beside the page: $(tr '\n' ' ' <<<"$geometry")" >&2
    return 1
}

zephrin_shown() {
    local pid=$1 log=$2 run=${3:-1} wid shown
    wid=$(zephrin_window "$pid") || return 1
    move_beside_page "$wid" || return 1
    for _ in $(seq 300); do
        shown=$(grep -c 'window shown' "$log" 2>/dev/null || true)
        [ "${shown:-0}" -ge "$run" ] && break
        sleep 0.1
    done
    sleep 1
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

window_origin() {
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$1") || return 1
    echo "$(sed -n 's/^X=//p' <<<"$geometry") $(sed -n 's/^Y=//p' <<<"$geometry")"
}

press_control() {
    local wid=$1 name=$2 wx wy cx cy
    read -r wx wy < <(window_origin "$wid") || return 1
    read -r cx cy < <(control_point "$name") || return 1
    xdotool mousemove --sync "$((wx + cx))" "$((wy + cy))" click 1
}

control_shot() {
    local wx wy cx cy
    read -r wx wy < <(window_origin "$1") || return 1
    read -r cx cy < <(control_point "$2") || return 1
    xdotool mousemove --sync 1270 790
    sleep 0.5
    import -window root -crop "36x24+$((wx + cx - 18))+$((wy + cy - 12))" "$3" 2>/dev/null
}

differs() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != 0 ]; }

zephrin_boxes() {
    local pid w
    pid=$(xdotool getwindowpid "$1") || return 1
    for w in $(xdotool search --pid "$pid" --onlyvisible 2>/dev/null); do
        [ "$w" != "$1" ] && echo "$w"
    done
    return 0
}

answered_box=""
await_box() {
    local title=$1 seconds=$2 box
    for _ in $(seq $((seconds * 10))); do
        box=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | grep -vx "${answered_box:-none}" | head -n1 || true)
        [ -n "$box" ] && { echo "$box"; return 0; }
        sleep 0.1
    done
    return 1
}

# Without a window manager nobody hands a new box the keyboard: the user's click on it does, here
# the focus set on it.
answer_box() {
    local title=$1 key=${2:-Return} seconds=${3:-3} box
    box=$(await_box "$title" "$seconds") || return 1
    answered_box=$box
    sleep 0.3 # the box takes the keyboard once it is shown
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers "$key"
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$title" 2>/dev/null | grep -qx "$box" || return 0
        sleep 0.1
    done
    echo "the box \"$(xdotool getwindowname "$box" 2>/dev/null)\" stayed after $key" >&2
    return 1
}

# A press that took disables 自动 (automatic mode is on while it is), so its look changes; with the
# pointer off it, only that can change it. A run without usable references asks first, and its
# look stays.
press_start() {
    local wid=$1 dir=$2
    control_point Cmdzidong >/dev/null || return 1
    for _ in 1 2 3; do
        control_shot "$wid" Cmdzidong "$dir/before.png"
        press_control "$wid" Cmdzidong
        if await_box 自动投注 1 >/dev/null; then
            echo "自动 asks to bet unchecked: the page's references are missing or stale (take them at 试点)" >&2
            return 1
        fi
        control_shot "$wid" Cmdzidong "$dir/after.png"
        differs "$dir/before.png" "$dir/after.png" && return 0
        sleep 2
    done
    return 1
}

press_start_unchecked() {
    local wid=$1 dir=$2
    control_shot "$wid" Cmdzidong "$dir/before.png"
    press_control "$wid" Cmdzidong || return 1
    answer_box 自动投注 y 10 || { echo "自动 did not ask about the missing references" >&2; return 1; }
    control_shot "$wid" Cmdzidong "$dir/after.png"
    differs "$dir/before.png" "$dir/after.png"
}

references_stamp() {
    local file
    file=$(find "$1" -maxdepth 1 -name 'page-*.ref' -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -n1)
    echo "${file:-none}"
}

# After 试点's press, or the last point of 取点: the notice Yes, the page kind, the report closed.
answer_references() {
    local wid=$1 dir=$2 kind=${3:-clears} before answer
    case "$kind" in
    clears) answer=y ;;
    keeps) answer=n ;;
    *) echo "the page kind is clears or keeps, not $kind" >&2; return 1 ;;
    esac
    before=$(references_stamp "$dir")
    answer_box 试点 y 20 || { echo "no notice before the references' clicks (can the screen be captured?)" >&2; return 1; }
    # Each digit of each row clicked twice, with a capture before and after each click: the next
    # box is the page kind question, once every point has been taken.
    answer_box 试点 "$answer" 180 || { echo "the page's kind was never asked" >&2; return 1; }
    for _ in $(seq 300); do
        [ "$(references_stamp "$dir")" != "$before" ] && break
        sleep 0.1
    done
    [ "$(references_stamp "$dir")" != "$before" ] || { echo "no references were stored in $dir" >&2; return 1; }
    answer_box 试点 Return 20 || { echo "nothing was reported after the references" >&2; return 1; }
    # 试点 then shows each point in turn (800 ms a point) and hides its marker at the end.
    for _ in $(seq 600); do
        [ -z "$(zephrin_boxes "$wid")" ] && return 0
        sleep 0.1
    done
    echo "a window of Zephrin's stayed open after the references: the point test did not end" >&2
    return 1
}

take_references() {
    press_control "$1" Cmdshidian || return 1
    answer_references "$@"
}

trace_count() {
    [ -f "$1" ] || { echo 0; return; }
    awk -v mark="$2" '$1 == mark { n++ } END { print n + 0 }' "$1"
}

start_sandbox() {
    local binary=$1 dir=$2 log=${3:-$2/sandbox.log}
    "$binary" --exit-with-parent --state-dir "$dir/sandbox" >"$dir/sandbox.out" 2>"$log" &
    pids+=($!)
    for _ in $(seq 200); do grep -qx ready "$dir/sandbox.out" 2>/dev/null && break; sleep 0.05; done
    grep -qx ready "$dir/sandbox.out" || return 1
    sandbox_port=$(sed -n 's/^port=//p' "$dir/sandbox.out")
    sandbox_pages="http://127.0.0.1:$(sed -n 's/^page_port=//p' "$dir/sandbox.out")"
    sandbox_ca=$(sed -n 's/^ca=//p' "$dir/sandbox.out")
}

zephrin_ini() {
    local ca=$1
    shift
    printf '%s\n' "drawServiceBaseUrl=https://127.0.0.1:$sandbox_port/" \
        "drawServiceWebUrl=https://127.0.0.1:$sandbox_port" "caFile=$ca" "platformBaseUrl=$sandbox_pages" "$@"
}

sandbox_site_lines() {
    printf '%s\n' defaultAccessKey=K0c4f1b7e3a5b9f "platformHomeUrl=$sandbox_pages/" \
        "infoPageUrl=$sandbox_pages/desk" "signUpUrl=$sandbox_pages/desk" "planSiteUrl=$sandbox_pages/plan"
}

start_chromium() {
    local dir=$1 flags
    shift
    # A browser in another language than the page's offers to translate it, in a bar over the
    # page's top row that catches the clicks meant for it: off by flag and by the profile's
    # preferences (a fresh profile; one already there keeps its own).
    mkdir -p "$dir/chrome-home" "$dir/chrome-tmp" "$dir/chrome/Default"
    [ -f "$dir/chrome/Default/Preferences" ] ||
        printf '{"translate":{"enabled":false},"translate_blocked_languages":["zh-CN","zh"]}\n' \
            >"$dir/chrome/Default/Preferences"
    # shellcheck disable=SC2054 # the commas belong to the flags' values
    flags=(--app="$sandbox_pages/bet" --window-position=0,0 --window-size=600,460 --user-data-dir="$dir/chrome"
           --no-first-run --no-default-browser-check --disable-background-networking
           --disable-component-update --disable-sync --disable-default-apps --password-store=basic
           --disable-features=Translate,TranslateUI "$@")
    [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox --test-type)
    HOME="$dir/chrome-home" TMPDIR="$dir/chrome-tmp" chromium "${flags[@]}" >"$dir/chromium.log" 2>&1 &
    pids+=($!)
}

page_points() {
    page_points_text=""
    for _ in $(seq 300); do
        page_points_text=$(curl -sf "$sandbox_pages/bet/layout?format=points" 2>/dev/null || true)
        [ -n "$page_points_text" ] && return 0
        sleep 0.1
    done
    return 1
}

page_point() { sed -n "s/^$1 //p" <<<"$page_points_text"; }

# The order is the settings file's: digit buttons 0-9 of the first row, the multiplier field, the
# bet button, the plan point, the stake sequence, the digits per bet, the free point, button 10,
# the row distance and the second plan point.
calibrated_settings() {
    local pitch d
    pitch=$(curl -sf "$sandbox_pages/bet/layout" | sed -n 's/.*"rowPitch":\([0-9]*\).*/\1/p')
    for d in 0 1 2 3 4 5 6 7 8 9; do printf '%s\r\n' "$(page_point "r0d$d")"; done
    printf '%s\r\n' "$(page_point multiplier)" "$(page_point bet)" "0,0" "$1" "5" \
        "$(page_point free)" "$(page_point r0d10)" "${pitch:-40}" "0,0"
}

sandbox_draws_served() {
    curl -sf "$sandbox_pages/control/stats" | sed -n 's/.*"drawsServed":\([0-9]*\).*/\1/p'
}

# The processes with DIR in their command line, or a file or their working folder in it.
dir_users() {
    local dir=$1 proc pid args
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] && continue
        { mapfile -d '' args <"$proc/cmdline"; } 2>/dev/null || continue
        [[ " ${args[*]} " == *"$dir/"* ]] && echo "$pid"
    done
    find /proc/[0-9]*/cwd /proc/[0-9]*/fd -maxdepth 1 -lname "$dir/*" 2>/dev/null | cut -d/ -f3
}

end_and_remove() {
    local dir=$1 i pid left
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
    # 20 s for each to end by itself, then it is killed.
    for _ in $(seq 100); do
        left=0
        for pid in "${pids[@]:-}"; do [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && left=1; done
        [ "$left" = 0 ] && break
        sleep 0.2
    done
    for pid in "${pids[@]:-}"; do [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -d "$dir" ] || return 0
    for _ in $(seq 100); do
        [ -z "$(dir_users "$dir")" ] && break
        sleep 0.2
    done
    for pid in $(dir_users "$dir"); do kill -KILL "$pid" 2>/dev/null || true; done
    for _ in $(seq 25); do
        [ -z "$(dir_users "$dir")" ] && break
        sleep 0.2
    done
    rm -rf "$dir"
}
