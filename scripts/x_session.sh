# A virtual X display with a window manager, and the helpers that drive windows on it as a
# person would: mouse clicks and keys through xdotool, windows found by their titles. Sourced by
# scripts/smoke.sh and scripts/screenshots.sh, which set X_NAME (the prefix of every line) and
# WORK (a temporary folder of their own) first. Every wait is bounded.

START_MS=$(date +%s%3N)
step=0

# Seconds any one window or file may take to appear or go.
WAIT_LIMIT=${WAIT_LIMIT:-15}
# The size and depth of the virtual screen.
X_SCREEN=${X_SCREEN:-1280x1024x24}

XVFB_PID=
WM_PID=

# Seconds since the start, to a tenth.
elapsed() {
    local ms=$(($(date +%s%3N) - START_MS))
    printf '%d.%d' $((ms / 1000)) $((ms % 1000 / 100))
}
say() {
    printf '%s: [%5ss] %s\n' "$X_NAME" "$(elapsed)" "$*"
}
step() {
    step=$((step + 1))
    say "$step. $*"
}
fail() {
    say "FAILED: $*" >&2
    exit 1
}

# Fails unless every named tool is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 ||
            fail "$tool is missing; scripts/setup.sh installs it (source scripts/setup.sh; kt_install_packages)"
    done
}

# Ends one process that this script started: politely, then after a bounded wait for good.
stop_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Stops the window manager and the display.
stop_display() {
    stop_process "$WM_PID"
    stop_process "$XVFB_PID"
    WM_PID=
    XVFB_PID=
}

# Runs a command until it succeeds, at most WAIT_LIMIT seconds; false when it never did.
within_limit() {
    local end=$((SECONDS + WAIT_LIMIT))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# The visible window with exactly this title (the newest when there are several), or nothing.
visible_window() {
    local pattern
    pattern="^$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$"
    xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -n 1
}
has_window() { [ -n "$(visible_window "$1")" ]; }
# Waits for a window to be shown and prints its id.
wait_window() {
    within_limit has_window "$1" || fail "the window \"$1\" did not appear within ${WAIT_LIMIT}s"
    visible_window "$1"
}
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
not_viewable() { ! is_viewable "$1"; }
wait_gone() {
    within_limit not_viewable "$1" || fail "the window \"$2\" is still shown after ${WAIT_LIMIT}s"
}
file_exists() { [ -f "$1" ]; }
wait_file() {
    within_limit file_exists "$1" || fail "$2: $(basename "$1") was not written within ${WAIT_LIMIT}s"
}

# Client size of a window as WIDTH HEIGHT.
window_size() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$WIDTH $HEIGHT"
}

# A left click at a point of a window's client area.
click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# A click on the close box at the right end of the title bar that the window manager draws.
click_close_box() {
    local x y width left right top bottom
    read -r x y width < <(xwininfo -id "$1" |
        awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF}
             END {print x, y, w}')
    IFS=', ' read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
    [ "${top:-0}" -gt 0 ] || fail "the window manager drew no title bar with a close box"
    xdotool mousemove $((x + width + right - 1 - top / 2)) $((y - top / 2)) click 1
}

# Keys go through XTEST to the focused window, after the window has the focus. Never
# "xdotool key --window": it sends the release to that window, and when the key closed it the
# release is lost and the key stays held down in the X server, repeating into later windows.
focus() {
    timeout "$WAIT_LIMIT" xdotool windowfocus --sync "$1" ||
        fail "the window $(xdotool getwindowname "$1" 2>/dev/null) did not take the focus"
}
press() {
    focus "$1"
    xdotool key --clearmodifiers "$2"
}
type_text() {
    focus "$1"
    xdotool type --clearmodifiers --delay 30 "$2"
}

# Starts Xvfb on a free display number far from the usual ones and openbox on it, and points
# DISPLAY, HOME and the XDG folders of everything started afterwards into WORK.
start_display() {
    mkdir -p "$WORK/home" "$WORK/run"
    chmod 700 "$WORK/run"
    display_known() { [ -s "$WORK/display" ]; }
    xvfb_ended() { ! kill -0 "$XVFB_PID" 2>/dev/null; }
    ready_or_ended() { display_known || xvfb_ended; }
    local number
    for number in $(shuf -i 100-899 -n 20); do
        [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
        # Xvfb writes the display number to descriptor 3 once it takes connections; it ends at
        # once when another server holds the number.
        : >"$WORK/display"
        Xvfb ":$number" -displayfd 3 -screen 0 "$X_SCREEN" -nolisten tcp -noreset 3>"$WORK/display" \
            >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        within_limit ready_or_ended || true
        display_known && break
        stop_process "$XVFB_PID"
        XVFB_PID=
    done
    [ -n "$XVFB_PID" ] || fail "Xvfb did not start on a free display: $(tail -n 3 "$WORK/xvfb.log" 2>/dev/null)"
    export DISPLAY=":$(head -n 1 "$WORK/display")"
    export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/home/.config"
    export XDG_DATA_HOME="$WORK/home/.local/share" XDG_CACHE_HOME="$WORK/home/.cache"
    unset WAYLAND_DISPLAY SESSION_MANAGER
    export QT_QPA_PLATFORM=xcb
    step "Xvfb on display $DISPLAY"

    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    within_limit wm_running || fail "openbox did not start: $(tail -n 3 "$WORK/openbox.log")"
    step "openbox manages the display"
}
