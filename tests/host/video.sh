#!/usr/bin/env bash
# Videos through ffmpeg: a headless capture of the first 30 s whose pictures,
# sound and frame count agree with the trace's end within one frame, frames
# of the lossless file equal to the shots of the same run pixel for pixel, the
# file for sharing at 1280x960, frames picked by time, and a clear exit 1 when
# ffmpeg is missing.
set -u
oddball="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "FAIL: ffmpeg and ffprobe are needed"; exit 1; }

retrace=$(awk 'BEGIN { printf "%.12f", 800 * 449 / 25175000 }')
probe() {  # probe FILE STREAM ENTRY: one value of ffprobe's
    ffprobe -v error -select_streams "$2" -show_entries "$3" -of default=nw=1:nk=1 "$1" | head -n 1
}
count() {  # count FILE: the video frames, decoded
    ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$1"
}
duration() {  # the stream's last packet's end
    ffprobe -v error -select_streams "$2" -show_entries packet=pts_time,duration_time -of csv=p=0 "$1" |
        awk -F, 'END { printf "%.6f", $1 + $2 }'
}
near() {  # near A B TOLERANCE
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'
}

# The lossless file, with shots at two retraces of the same run.
shots=(10.0 27.19)  # the second just before retrace 1906, which differs from both its neighbours
"$oddball" --headless --key-at 30 --video "$tmp/show.mkv" --trace "$tmp/t.txt" --out "$tmp" \
    --shot "${shots[0]}" --shot "${shots[1]}" 2>"$tmp/err" || fail "the .mkv run: $(cat "$tmp/err")"
end=$(awk '$2 == "exit" { print $1 }' "$tmp/t.txt")
[ -n "$end" ] || fail "the trace has no exit"
[ "$(probe "$tmp/show.mkv" v:0 stream=codec_name)" = ffv1 ] || fail ".mkv pictures are not FFV1"
[ "$(probe "$tmp/show.mkv" a:0 stream=codec_name)" = flac ] || fail ".mkv sound is not FLAC"
[ "$(probe "$tmp/show.mkv" v:0 stream=width),$(probe "$tmp/show.mkv" v:0 stream=height)" = 320,200 ] ||
    fail ".mkv is not 320x200"
[ "$(probe "$tmp/show.mkv" v:0 stream=sample_aspect_ratio)" = 5:6 ] || fail ".mkv pixels are not marked 5:6"
frames=$(count "$tmp/show.mkv")
# Frame 0 is the black screen before the first retrace, frame k the k-th retrace.
want=$(awk -v e="$end" -v r="$retrace" 'BEGIN { printf "%d", int(e / r) + 1 }')
near "$frames" "$want" 1 || fail ".mkv has $frames frames; a run ending at $end s has $want"
near "$(duration "$tmp/show.mkv" v:0)" "$end" "$retrace" || fail ".mkv pictures last $(duration "$tmp/show.mkv" v:0) s, not $end"
near "$(duration "$tmp/show.mkv" a:0)" "$end" "$retrace" || fail ".mkv sound lasts $(duration "$tmp/show.mkv" a:0) s, not $end"
frameOf() {  # frameOf K OUT: the .mkv's frame K as raw RGB
    ffmpeg -v error -y -i "$tmp/show.mkv" -vf "select=eq(n\,$1)" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$2"
}
for s in "${shots[@]}"; do
    # The shot is the first retrace at or after the time: the video's frame of that retrace.
    k=$(awk -v s="$s" -v r="$retrace" 'BEGIN { k = int(s / r); if (k * r < s) k++; print k }')
    ms=$(awk -v s="$s" 'BEGIN { printf "%07d", s * 1000 }')
    ffmpeg -v error -i "$tmp/shot-$ms.png" -f rawvideo -pix_fmt rgb24 "$tmp/shot.rgb" && frameOf "$k" "$tmp/frame.rgb" &&
        [ "$(stat -c %s "$tmp/frame.rgb")" = 192000 ] && cmp -s "$tmp/shot.rgb" "$tmp/frame.rgb" ||
        fail ".mkv frame $k differs from the shot at $s s"
    if [ "$s" = "${shots[1]}" ]; then  # a retrace whose neighbours differ: off by one would show
        for j in $((k - 1)) $((k + 1)); do
            frameOf "$j" "$tmp/other.rgb" && ! cmp -s "$tmp/shot.rgb" "$tmp/other.rgb" ||
                fail ".mkv frame $j is the same picture as frame $k"
        done
    fi
    rm -f "$tmp/shot.rgb" "$tmp/frame.rgb" "$tmp/other.rgb"
done
# The same run's WAV is the .mkv's sound, sample for sample.
"$oddball" --headless --key-at 30 --wav "$tmp/show.wav" || fail "the WAV run"
ffmpeg -v error -i "$tmp/show.mkv" -map 0:a -f s16le "$tmp/video.pcm" &&
    ffmpeg -v error -i "$tmp/show.wav" -f s16le "$tmp/wav.pcm" && cmp -s "$tmp/video.pcm" "$tmp/wav.pcm" ||
    fail ".mkv sound differs from the WAV of the same run"

# For sharing: H.264 and AAC at 1280x960, as long as the show.
"$oddball" --headless --key-at 8 --video "$tmp/show.mp4" --trace "$tmp/t8.txt" 2>"$tmp/err" || fail "the .mp4 run: $(cat "$tmp/err")"
end=$(awk '$2 == "exit" { print $1 }' "$tmp/t8.txt")
[ "$(probe "$tmp/show.mp4" v:0 stream=codec_name),$(probe "$tmp/show.mp4" a:0 stream=codec_name)" = h264,aac ] ||
    fail ".mp4 is not H.264 and AAC"
[ "$(probe "$tmp/show.mp4" v:0 stream=width),$(probe "$tmp/show.mp4" v:0 stream=height)" = 1280,960 ] ||
    fail ".mp4 is not 1280x960"
near "$(duration "$tmp/show.mp4" v:0)" "$end" "$retrace" || fail ".mp4 pictures last $(duration "$tmp/show.mp4" v:0) s, not $end"
near "$(duration "$tmp/show.mp4" a:0)" "$end" 0.03 || fail ".mp4 sound lasts $(duration "$tmp/show.mp4" a:0) s, not $end"

# Frames by time, and silence without a card.
"$oddball" --headless --card none --key-at 45 --video "$tmp/fps.mkv" --video-fps 60 --trace "$tmp/t45.txt" ||
    fail "the 60 fps run"
end=$(awk '$2 == "exit" { print $1 }' "$tmp/t45.txt")
frames=$(count "$tmp/fps.mkv")
want=$(awk -v e="$end" 'BEGIN { printf "%d", int(e * 60) + 1 }')
[ "$frames" = "$want" ] || fail "60 fps: $frames frames for $end s, not $want"
near "$(duration "$tmp/fps.mkv" a:0)" "$end" 0.02 || fail "the silence lasts $(duration "$tmp/fps.mkv" a:0) s, not $end"

# No ffmpeg: one line, exit 1, before the show (no file made).
env PATH=/nonexistent "$oddball" --headless --video "$tmp/none.mkv" >"$tmp/out" 2>"$tmp/err"
code=$?
{ [ "$code" = 1 ] && grep -q "ffmpeg" "$tmp/err" && [ "$(wc -l <"$tmp/err")" = 1 ] && [ ! -e "$tmp/none.mkv" ]; } ||
    fail "without ffmpeg: exit $code, $(cat "$tmp/err")"

echo "$failures failed"
[ "$failures" = 0 ]
