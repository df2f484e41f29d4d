# Sourced by the shell tests: a scratch folder removed on exit, a count of the
# checks that failed, each named on stdout, and bounds for the processes they
# start.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# bounded SECONDS COMMAND...: COMMAND for at most SECONDS, then SIGTERM, and
# SIGKILL 5 s later for one that ignores it (exit 124 or 137 then).
bounded() { timeout -k 5 "$@"; }
# stop PID SIGNAL: sends SIGNAL to a background run and gives it 10 s to end;
# its exit code in $got. A run still there then is killed with its process
# group, and $got says so.
stop() {
    local pid=$1 i
    kill -"$2" "$pid" 2>/dev/null  # (a run that has ended already is waited for below)
    for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL -- -"$pid" 2>/dev/null || kill -KILL "$pid"
        wait "$pid"
        got="none: still running 10 s after SIG$2"
    else
        wait "$pid"
        got=$?
    fi
}
# wait_for CONDITION [TENTHS]: evaluates CONDITION every 0.1 s until it holds,
# for at most TENTHS tries (default 200: 20 s, so that a loaded machine does
# not fail the checks); false if it never held.
wait_for() {
    local i
    for i in $(seq "${2:-200}"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}
# A file that is not empty and ends with a newline: nothing cut mid-line.
ends_on_a_line() { [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ]; }
# start_xvfb WxH: an X server of the test's own at that size on a free display,
# named by $display; $xpid is its process, for the caller's trap to end (set
# the trap first: a server that never says its display is left to it).
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$tmp/display" 2>/dev/null &
    xpid=$!
    wait_for '[ -s "$tmp/display" ]' 100 || return 1
    display=":$(cat "$tmp/display")"
}
# fullscreen_title ODDBALL [OPTION...]: the window full screen on an X server
# of the test's own at 1920x1080 (start_xvfb), with OPTIONs, read back from
# the screen into $tmp/screen.png once it shows the title; $pid is the
# window's process, for the caller's trap to end with $xpid.
fullscreen_title() {
    local oddball=$1
    shift
    start_xvfb 1920x1080 || { fail "Xvfb did not start"; return 1; }
    DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ODDBALL_PRESENT_LOG="$tmp/presents" \
        bounded 60 "$oddball" --fullscreen "$@" --key-at 0 2>"$tmp/err" &
    pid=$!
    # The window logs each present with the virtual second it shows.
    wait_for 'awk "\$2 >= 18.8 { found = 1 } END { exit !found }" "$tmp/presents" 2>/dev/null' 400 ||
        fail "the window did not show the title: $(cat "$tmp/err")"
    bounded 30 ffmpeg -hide_banner -loglevel error -nostdin -f x11grab -video_size 1920x1080 -i "$display" \
        -frames:v 1 -y "$tmp/screen.png" || fail "cannot read the screen"
    stop "$pid" TERM
    return 0
}
# bright_box PNG [FILTER]: the box of the pixels brighter than a dim grey, as
# x y w h, in the picture as ffmpeg's FILTER leaves it.
bright_box() {
    bounded 30 ffmpeg -hide_banner -nostdin -i "$1" -vf "${2:+$2,}bbox=min_val=25" -f null - 2>&1 |
        sed -n 's/.*x1:\([0-9]*\) x2:[0-9]* y1:\([0-9]*\) y2:[0-9]* w:\([0-9]*\) h:\([0-9]*\).*/\1 \2 \3 \4/p' | head -1
}
