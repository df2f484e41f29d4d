#!/usr/bin/env bash
# --inspect full screen on a 1920x1080 X server, read back from the screen:
# the title keeps its 1440x1080 (now at 0,0) and the view fills the rest at
# twice its size (480x960 at 1440,60). On screen, the title's non-black box
# is the headless shot's, enlarged as the picture is; the view's heading and
# its colour table are the headless view's at 2x, pixel for pixel (the title
# holds its colours and the card its heading from 17.7 s to 20.2 s).
# usage: window.sh ODDBALL
set -u
oddball=$1
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
command -v Xvfb >/dev/null || { echo "skipped: no Xvfb (scripts/deps.sh installs xvfb)"; exit 77; }
command -v ffmpeg >/dev/null && ffmpeg -hide_banner -devices 2>/dev/null | grep -q x11grab ||
    { echo "skipped: no ffmpeg with x11grab to read the screen (scripts/deps.sh installs ffmpeg)"; exit 77; }
[ -e "$(dirname "$oddball")/liboddball-window.so" ] || { echo "skipped: no window in this build"; exit 77; }

# rgb PNG FILTER OUT: the picture through an ffmpeg filter, as raw RGB.
rgb() { bounded 30 ffmpeg -hide_banner -loglevel error -nostdin -i "$1" -vf "$2" -f rawvideo -pix_fmt rgb24 -y "$3"; }

bounded 60 "$oddball" --headless --key-at 0 --inspect --shot 19 --out "$tmp" >/dev/null 2>&1 || fail "the headless shot"
read -r sx sy sw sh <<<"$(bright_box "$tmp/shot-0019000.png")"

xpid= pid=
trap 'kill -KILL $xpid $pid 2>/dev/null; rm -rf "$tmp"' EXIT
fullscreen_title "$oddball" --inspect || exit 1

read -r x y w h <<<"$(bright_box "$tmp/screen.png" crop=1440:1080:0:0)"
awk -v sx="$sx" -v sy="$sy" -v sw="$sw" -v sh="$sh" -v x="$x" -v y="$y" -v w="$w" -v h="$h" 'BEGIN {
    f = 1440 / 320; g = 1080 / 200
    if ((x - sx * f) ^ 2 > 9 || (y - sy * g) ^ 2 > 9 || (w - sw * f) ^ 2 > 9 || (h - sh * g) ^ 2 > 9) exit 1
}' || fail "the title on screen is ${w}x${h} at $x,$y, not the shot's box in 1440x1080 at 0,0"
# The view's heading (its first 14 rows) and its colour table (rows 346 to 465).
for part in "480:28:0:0" "480:240:0:692"; do
    IFS=: read -r pw ph px py <<<"$part"
    rgb "$tmp/inspect-0019000.png" "scale=480:960:flags=neighbor,crop=$pw:$ph:$px:$py" "$tmp/want.rgb"
    rgb "$tmp/screen.png" "crop=$pw:$ph:$((1440 + px)):$((60 + py))" "$tmp/got.rgb"
    [ -s "$tmp/want.rgb" ] && cmp -s "$tmp/want.rgb" "$tmp/got.rgb" || fail "the view's rows at $py on screen are not the headless view's at 2x"
done

echo "$failures failed"
[ "$failures" = 0 ]
