#!/usr/bin/env bash
# --inspect as a user meets it headless: the same shots, WAV, trace and (with
# ffmpeg) the same video sound and frame count as without it; each --shot
# also saves the view as inspect-MMMMMMM.png, and --video puts the view to the
# right of each frame, the frame of a shot's retrace holding that view pixel
# for pixel. With `sharing`, the .mp4 with the view instead: twice the
# frame's size, sharp, as many frames as the .mp4 without it.
# Usage: outputs.sh ODDBALL [sharing]
set -u
oddball="$1"
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
mkdir "$tmp/tmp" "$tmp/plain" "$tmp/view"
export TMPDIR="$tmp/tmp"

if [ "${2:-}" = sharing ]; then
    command -v ffprobe >/dev/null || { echo "ffprobe is missing (scripts/deps.sh installs ffmpeg)"; exit 77; }
    for dir in plain view; do
        extra=()
        [ $dir = view ] && extra=(--inspect)
        bounded 200 "$oddball" --headless --key-at 0 --video "$tmp/$dir/show.mp4" "${extra[@]}" 2>"$tmp/err" ||
            { fail "the .mp4 ${extra[*]} exited $?:"; cat "$tmp/err"; }
    done
    got=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,sample_aspect_ratio \
        -of csv=p=0 "$tmp/view/show.mp4")
    [ "$got" = "h264,1760,960,1:1" ] || fail "the .mp4 with the view: $got"
    count() { ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
    [ "$(count "$tmp/view/show.mp4")" = "$(count "$tmp/plain/show.mp4")" ] ||
        fail "$(count "$tmp/view/show.mp4") frames in the .mp4 with the view, $(count "$tmp/plain/show.mp4") without"
    echo "$failures failed"
    [ "$failures" = 0 ]
    exit
fi
video=
command -v ffprobe >/dev/null && video=yes

# run DIR [OPTION...]: the show until the credits are over, with every output into DIR.
run() {
    local dir=$1
    shift
    local args=(--headless --key-at 0 --shot 16 --shot 25.7 --wav "$dir/song.wav" --trace "$dir/trace.txt" --out "$dir")
    [ -n "$video" ] && args+=(--video "$dir/show.mkv")
    bounded 200 "$oddball" "${args[@]}" "$@" 2>"$tmp/err" || { fail "oddball ${args[*]} $* exited $?:"; cat "$tmp/err"; }
}
run "$tmp/plain"
run "$tmp/view" --inspect

for f in shot-0016000.png shot-0025700.png song.wav trace.txt; do
    cmp -s "$tmp/plain/$f" "$tmp/view/$f" || fail "$f differs with --inspect"
done
# A PNG's width and height, from its header.
size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'; }
for t in 0016000 0025700; do
    [ -s "$tmp/view/inspect-$t.png" ] || fail "no inspect-$t.png with --inspect"
    [ "$(size "$tmp/view/inspect-$t.png")" = 240x480 ] || fail "inspect-$t.png is $(size "$tmp/view/inspect-$t.png")"
    [ -e "$tmp/plain/inspect-$t.png" ] && fail "inspect-$t.png without --inspect"
done
cmp -s "$tmp/view/inspect-0016000.png" "$tmp/view/inspect-0025700.png" && fail "the view at 16 s and at 25.7 s is one picture"

if [ -z "$video" ]; then
    echo "$failures failed (the video is not checked: ffprobe is missing)"
    [ "$failures" = 0 ] || exit 1
    exit 77
fi
stream() { ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of csv=p=0 "$1"; }
frames() { ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
[ "$(stream "$tmp/view/show.mkv" v:0 width,height,sample_aspect_ratio)" = "880,480,1:1" ] ||
    fail "the video with the view: $(stream "$tmp/view/show.mkv" v:0 width,height,sample_aspect_ratio)"
[ "$(frames "$tmp/view/show.mkv")" = "$(frames "$tmp/plain/show.mkv")" ] ||
    fail "$(frames "$tmp/view/show.mkv") frames with the view, $(frames "$tmp/plain/show.mkv") without"
ffmpeg -v error -i "$tmp/plain/show.mkv" -map 0:a -f s16le - >"$tmp/plain.raw"
ffmpeg -v error -i "$tmp/view/show.mkv" -map 0:a -f s16le - >"$tmp/view.raw"
[ -s "$tmp/plain.raw" ] && cmp -s "$tmp/plain.raw" "$tmp/view.raw" || fail "the video's sound differs with the view"
# The retrace of a shot at 16 s is the first at or after it; frame n shows retrace n + 1.
n=$(awk 'BEGIN { hz = 25175000 / (800 * 449); k = int(16 * hz); if (k < 16 * hz) k++; print k - 1 }')
ffmpeg -v error -i "$tmp/view/show.mkv" -map 0:v -vf "select=eq(n\,$n),crop=240:480:640:0" -frames:v 1 -f rawvideo \
    -pix_fmt rgb24 -y "$tmp/frame.rgb"
ffmpeg -v error -i "$tmp/view/inspect-0016000.png" -f rawvideo -pix_fmt rgb24 -y "$tmp/view.rgb"
[ -s "$tmp/view.rgb" ] && cmp -s "$tmp/frame.rgb" "$tmp/view.rgb" || fail "frame $n's right part is not inspect-0016000.png"

echo "$failures failed"
[ "$failures" = 0 ]
