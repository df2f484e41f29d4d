#!/usr/bin/env bash
# Full screen on a 1920x1080 X server, read back from the screen itself: the
# title fills the largest 4:3 rectangle (1440x1080 at 240,0) with sharp, or
# the largest whole multiple (1280x960 at 320,60) with --integer-scale. The
# title's non-black box on screen must be the headless shot's box, enlarged
# and moved as the picture is.
# usage: fullscreen.sh ODDBALL sharp|integer
set -u
oddball=$1 mode=$2
. "$(dirname "${BASH_SOURCE[0]}")/../../support/checks.sh"
case $mode in
    sharp) options=() place=(240 0 1440 1080) ;;
    integer) options=(--integer-scale) place=(320 60 1280 960) ;;
    *) echo "usage: $0 ODDBALL sharp|integer" >&2; exit 2 ;;
esac
command -v Xvfb >/dev/null || { echo "skipped: no Xvfb (scripts/deps.sh installs xvfb)"; exit 77; }
command -v ffmpeg >/dev/null && ffmpeg -hide_banner -devices 2>/dev/null | grep -q x11grab ||
    { echo "skipped: no ffmpeg with x11grab to read the screen (scripts/deps.sh installs ffmpeg)"; exit 77; }
[ -e "$(dirname "$oddball")/liboddball-window.so" ] || { echo "skipped: no window in this build"; exit 77; }

# The title, steady from 17.7 s to 20.2 s of the show.
bounded 60 "$oddball" --headless --key-at 0 --shot 19 --out "$tmp" >/dev/null 2>&1 || fail "the headless shot"
read -r sx sy sw sh <<<"$(bright_box "$tmp/shot-0019000.png")"

xpid= pid=
trap 'kill -KILL $xpid $pid 2>/dev/null; rm -rf "$tmp"' EXIT
fullscreen_title "$oddball" "${options[@]}" || exit 1
read -r x y w h <<<"$(bright_box "$tmp/screen.png")"

# Where the shot's box lands when the picture fills `place`, within 3 pixels
# for the blended edges.
read -r px py pw ph <<<"${place[*]}"
awk -v sx="$sx" -v sy="$sy" -v sw="$sw" -v sh="$sh" -v x="$x" -v y="$y" -v w="$w" -v h="$h" \
    -v px="$px" -v py="$py" -v pw="$pw" -v ph="$ph" 'BEGIN {
    fx = pw / 320; fy = ph / 200
    want = sprintf("%d %d %d %d", px + sx * fx, py + sy * fy, sw * fx, sh * fy)
    d = 0
    split(want, a, " ")
    if ((x - a[1]) ^ 2 > 9 || (y - a[2]) ^ 2 > 9 || (w - a[3]) ^ 2 > 9 || (h - a[4]) ^ 2 > 9) d = 1
    printf "the title on screen: %dx%d at %d,%d; in a picture of %dx%d at %d,%d: %dx%d at %d,%d\n", w, h, x, y,
        pw, ph, px, py, a[3], a[4], a[1], a[2]
    exit d
}' || fail "the picture is not ${pw}x${ph} at ${px},${py}"

echo "$failures failed"
[ "$failures" = 0 ]
