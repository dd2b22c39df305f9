# Sourced by the scripts that need a virtual display.
# start_xvfb STATE_DIR [SCREEN]: starts Xvfb on a free display (-displayfd) with a screen of SCREEN
# (1280x800x24 by default), keeping the pointer and the clipboard when the last client leaves
# (-noreset), without TCP; exports DISPLAY, appends the server's pid to the caller's `pids` array
# and logs to STATE_DIR/xvfb.log.
start_xvfb() {
    local dir=$1 screen=${2:-1280x800x24}
    exec 3>"$dir/display"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$dir/display")"
}
