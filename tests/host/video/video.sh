#!/usr/bin/env bash
# --video as a user meets it: a headless capture of the first 27 s (the key is
# pressed at once, so the show ends after its titles) checked with ffprobe
# against the run's trace, and frames of the lossless file against --shot
# pictures of the same run, pixel for pixel. Usage: video.sh ODDBALL CASE
# with CASE one of lossless, by-time, sharing, signal, window-signal,
# errors.
set -u
oddball="$1"
case="$2"
command -v ffprobe >/dev/null || { echo "ffprobe is missing (scripts/deps.sh installs ffmpeg)"; exit 77; }
. "$(dirname "${BASH_SOURCE[0]}")/../../support/checks.sh"
mkdir "$tmp/tmp"
export TMPDIR="$tmp/tmp"  # where oddball keeps ffmpeg's sound pipe, to be empty after every run
retraceHz=$(awk 'BEGIN { printf "%.12f", 25175000 / (800 * 449) }')

# capture FILE [OPTIONS...]: the show into FILE, its trace beside it; exit 1
# if it fails or hangs (timeout's 124).
capture() {
    local file=$1
    shift
    bounded 120 "$oddball" --headless --key-at 0 --trace "$tmp/trace.txt" --out "$tmp" --video "$file" "$@" 2>"$tmp/err" ||
        { echo "FAIL: oddball --video $file $* exited $?:"; cat "$tmp/err"; exit 1; }
}
endSeconds() { tail -n 1 "$tmp/trace.txt" | awk '$2 == "exit" { print $1 }'; }
frameCount() { ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
# The audio's length in seconds, from its decoded samples (exact) or its stream (sharing).
audioSeconds() {
    local bytes
    bytes=$(ffmpeg -v error -i "$1" -map 0:a -f s16le -ac 2 -ar "$2" - | wc -c)
    awk -v b="$bytes" -v r="$2" 'BEGIN { printf "%.6f", b / 4 / r }'
}
# within A B LIMIT: |A - B| <= LIMIT
within() { awk -v a="$1" -v b="$2" -v l="$3" 'BEGIN { d = a - b; exit !(d <= l && -d <= l) }'; }
# rgbOfFrame FILE N OUT: frame N of the video as raw RGB.
rgbOfFrame() { ffmpeg -v error -i "$1" -map 0:v -vf "select=eq(n\,$2)" -frames:v 1 -f rawvideo -pix_fmt rgb24 -y "$3"; }
rgbOfPng() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgb24 -y "$2"; }

# complete FILE: ffmpeg finished it: it decodes to the end with no complaint
# (a file cut off, without its index, says "ended prematurely").
complete() {
    local said
    said=$(ffmpeg -v error -i "$1" -f null - 2>&1 | head -n 3)
    [ -z "$said" ] || fail "$1 is not complete: $said"
}

# checkLengths FILE FPS SAMPLE_RATE: frame count and both durations agree with the trace.
checkLengths() {
    local file=$1 fps=$2 rate=$3 end frames audio
    complete "$file"
    end=$(endSeconds)
    [ -n "$end" ] || { fail "the trace has no exit line"; return; }
    frames=$(frameCount "$file")
    audio=$(audioSeconds "$file" "$rate")
    local expected
    expected=$(awk -v e="$end" -v f="$fps" 'BEGIN { printf "%.3f", e * f }')
    within "$frames" "$expected" 1 || fail "$file has $frames frames; the show lasted $end s, $expected frames at $fps Hz"
    within "$audio" "$end" "$(awk -v f="$fps" 'BEGIN { print 1 / f }')" ||
        fail "$file has $audio s of sound; the show lasted $end s"
}

# samePicture FILE N SHOT: frame N is the shot, and a neighbour frame is not
# (so that the time sits where the picture changes and an off-by-one shows).
samePicture() {
    local file=$1 n=$2 shot=$3
    rgbOfPng "$shot" "$tmp/shot.rgb"
    rgbOfFrame "$file" "$n" "$tmp/frame.rgb"
    cmp -s "$tmp/shot.rgb" "$tmp/frame.rgb" || fail "frame $n of $file is not $(basename "$shot")"
    rgbOfFrame "$file" $((n - 1)) "$tmp/before.rgb"
    rgbOfFrame "$file" $((n + 1)) "$tmp/after.rgb"
    if cmp -s "$tmp/shot.rgb" "$tmp/before.rgb" && cmp -s "$tmp/shot.rgb" "$tmp/after.rgb"; then
        fail "frames $((n - 1)) to $((n + 1)) of $file are one picture: the test's time shows no change"
    fi
}

stream() { ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of csv=p=0 "$1"; }

# A stop signal ends the run with the file finished: exit 143, both streams
# as long as each other.
# stopped FILE [OPTION...]: runs a long show into FILE and stops it once ffmpeg has begun writing.
stopped() {
    local file=$1
    shift
    "$oddball" --key-at 90 --video "$file" "$@" 2>"$tmp/err" &
    local pid=$! i
    for i in $(seq 100); do [ -s "$file" ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    sleep 0.5
    stop "$pid" TERM
    local code=$got
    if [ "$code" = 1 ] && grep -q "has no window" "$tmp/err"; then echo "skipped: this build has no window"; exit 77; fi
    [ "$code" = 143 ] || { fail "$file: exit $code after SIGTERM, not 143:"; cat "$tmp/err"; return; }
    local frames audio
    frames=$(frameCount "$file")
    audio=$(audioSeconds "$file" 30870)
    [ "${frames:-0}" -gt 0 ] || fail "$file has no frames"
    complete "$file"
    within "$(awk -v n="${frames:-0}" -v r="$retraceHz" 'BEGIN { print n / r }')" "$audio" \
        "$(awk -v r="$retraceHz" 'BEGIN { print 1 / r }')" || fail "$file: $frames frames but $audio s of sound"
}

case "$case" in
lossless)
    # 10.337 s lies in frame 724, the last of its picture; 20.339 s in frame 1425, the first of its.
    capture "$tmp/show.mkv" --shot 10.337 --shot 20.339 --wav "$tmp/show.wav"
    [ "$(stream "$tmp/show.mkv" v:0 codec_name,width,height,sample_aspect_ratio)" = "ffv1,320,200,5:6" ] ||
        fail "video stream: $(stream "$tmp/show.mkv" v:0 codec_name,width,height,sample_aspect_ratio)"
    [ "$(stream "$tmp/show.mkv" a:0 codec_name,sample_rate,channels)" = "flac,30870,2" ] ||
        fail "audio stream: $(stream "$tmp/show.mkv" a:0 codec_name,sample_rate,channels)"
    checkLengths "$tmp/show.mkv" "$retraceHz" 30870
    samePicture "$tmp/show.mkv" 724 "$tmp/shot-0010337.png"
    samePicture "$tmp/show.mkv" 1425 "$tmp/shot-0020339.png"
    # The card's sound at the track's rate passes unchanged: the same samples as the WAV.
    ffmpeg -v error -i "$tmp/show.mkv" -map 0:a -f s16le - >"$tmp/mkv.raw"
    ffmpeg -v error -i "$tmp/show.wav" -f s16le - >"$tmp/wav.raw"
    [ -s "$tmp/wav.raw" ] && cmp -s "$tmp/mkv.raw" "$tmp/wav.raw" || fail "the sound of show.mkv is not the WAV's"
    ;;
by-time)
    # Frame 621 is the picture at 621 / 60 = 10.35 s; frame 620 shows an earlier one.
    capture "$tmp/show.mkv" --video-fps 60 --shot 10.35
    checkLengths "$tmp/show.mkv" 60 30870
    samePicture "$tmp/show.mkv" 621 "$tmp/shot-0010350.png"
    # At 125 frames a second, every 1007th retrace starts exactly on a frame:
    # retrace 1007 m at 14.368 m s is frame 1796 m. The shot at that time and
    # the frame are that retrace's picture (the first at or after the time:
    # at, not after), as the shot a millisecond earlier is. The test takes the
    # first m up to 5 whose next retrace (the shot a millisecond later) shows
    # another picture, so that an off-by-one shows.
    shots=()
    for m in 1 2 3 4 5; do
        for d in -1 0 1; do shots+=(--shot "$(awk -v m=$m -v d=$d 'BEGIN { printf "%.3f", 14.368 * m + d / 1000 }')"); done
    done
    capture "$tmp/exact.mkv" --video-fps 125 --key-at 73 "${shots[@]}"
    exact=
    for m in 1 2 3 4 5; do
        at=$((14368 * m))
        for t in $((at - 1)) "$at" $((at + 1)); do rgbOfPng "$tmp/shot-$(printf %07d "$t").png" "$tmp/$t.rgb"; done
        cmp -s "$tmp/$((at - 1)).rgb" "$tmp/$((at + 1)).rgb" && continue
        exact=$m
        cmp -s "$tmp/$((at - 1)).rgb" "$tmp/$at.rgb" ||
            fail "the shot at $at ms is not the picture of the retrace that starts then"
        samePicture "$tmp/exact.mkv" $((1796 * m)) "$tmp/shot-$(printf %07d $((at - 1))).png"
        break
    done
    [ -n "$exact" ] || fail "no picture changes after the retraces at 14.368 m s (m up to 5): the test checks nothing"
    # The highest rate: several pictures for each sound the card hands over,
    # and ffmpeg, taking both streams in step, waits for sound a tenth of a
    # second ahead of the pictures it takes, and at the end for the sound's end.
    capture "$tmp/fast.mkv" --video-fps 240
    checkLengths "$tmp/fast.mkv" 240 30870
    # Without a card the sound track is silence the length of the show; in
    # silent mode it is the card's silence at its power-up rate, converted.
    capture "$tmp/nocard.mkv" --card none
    checkLengths "$tmp/nocard.mkv" "$retraceHz" 30870
    capture "$tmp/silent.mkv" N
    checkLengths "$tmp/silent.mkv" "$retraceHz" 30870
    ;;
sharing)
    capture "$tmp/show.mp4"
    [ "$(stream "$tmp/show.mp4" v:0 codec_name,width,height,pix_fmt)" = "h264,1280,960,yuv420p" ] ||
        fail "video stream: $(stream "$tmp/show.mp4" v:0 codec_name,width,height,pix_fmt)"
    [ "$(stream "$tmp/show.mp4" a:0 codec_name,channels)" = "aac,2" ] ||
        fail "audio stream: $(stream "$tmp/show.mp4" a:0 codec_name,channels)"
    checkLengths "$tmp/show.mp4" "$retraceHz" 48000
    ;;
signal)
    stopped "$tmp/headless.mkv" --headless
    # Killed outright, the run leaves no sound pipe behind (checked below), and
    # ffmpeg, seeing both inputs end, still completes the file.
    "$oddball" --headless --key-at 90 --video "$tmp/killed.mkv" &
    pid=$!
    for i in $(seq 100); do [ -s "$tmp/killed.mkv" ] && break; sleep 0.1; done
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    for i in $(seq 100); do pgrep -f "file:$tmp/killed.mkv" >/dev/null || break; sleep 0.1; done
    complete "$tmp/killed.mkv"
    # An ffmpeg that takes nothing: the show stalls behind it, and a stop
    # signal still ends the run at once, with the reason and no process left.
    mkdir "$tmp/stuck"
    printf '#!/bin/sh\necho $$ >"%s"\nexec sleep 30\n' "$tmp/stuck/pid" >"$tmp/stuck/ffmpeg"
    chmod +x "$tmp/stuck/ffmpeg"
    PATH="$tmp/stuck:$PATH" "$oddball" --headless --key-at 90 --video "$tmp/stuck.mkv" 2>"$tmp/err" &
    pid=$!
    sleep 1
    kill -TERM "$pid"
    stoppedAt=$(date +%s%N)
    for i in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    elapsed=$((($(date +%s%N) - stoppedAt) / 1000000))
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    code=$?
    [ "$code" = 143 ] && [ "$elapsed" -lt 1500 ] && grep -q "ffmpeg took nothing after the stop" "$tmp/err" ||
        { fail "a stalled ffmpeg: exit $code ${elapsed} ms after SIGTERM (wanted 143 within 1.5 s):"; cat "$tmp/err"; }
    ! kill -0 "$(cat "$tmp/stuck/pid")" 2>/dev/null || fail "the stalled ffmpeg was left running"
    ;;
window-signal)
    # The same in the window, on SDL's dummy drivers.
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy stopped "$tmp/window.mkv"
    ;;
errors)
    # expect CODE PATTERN -- command...: the exit code and one line on stderr.
    expect() {
        local code=$1 pattern=$2
        shift 3
        bounded 60 "$@" >"$tmp/out" 2>"$tmp/err"
        local got=$?
        if [ "$got" != "$code" ] || ! grep -q -- "$pattern" "$tmp/err" || [ "$(wc -l <"$tmp/err")" != 1 ]; then
            fail "$* -> exit $got (wanted $code, one line with '$pattern'):"; cat "$tmp/err"
        fi
    }
    expect 2 "\.mkv or \.mp4.*--help" -- "$oddball" --headless --video "$tmp/show.avi"
    expect 2 "needs --video" -- "$oddball" --headless --video-fps 60
    # No ffmpeg: said before the show starts, so the trace stays empty.
    expect 1 "no ffmpeg program on PATH" -- env PATH=/nonexistent "$oddball" --headless --trace "$tmp/t.txt" \
        --video "$tmp/show.mkv"
    [ ! -s "$tmp/t.txt" ] || fail "the show ran without ffmpeg"
    [ ! -e "$tmp/show.mkv" ] || fail "a video file was left without ffmpeg"
    # A window that cannot open fails the run before the show: no files are left, not even empty ones.
    expect 1 "display\|window" -- env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$oddball" \
        --trace "$tmp/early.txt" --wav "$tmp/early.wav" --video "$tmp/early.mkv"
    [ -z "$(ls "$tmp"/early.* 2>/dev/null)" ] || fail "a window that never opened left $(ls "$tmp"/early.*)"
    expect 1 "cannot write the video file $tmp/no/dir/show.mkv" -- "$oddball" --headless --video "$tmp/no/dir/show.mkv"
    # ffmpeg failing under the show (a full disk) ends the run with its reason, not a hang or SIGPIPE.
    ln -s /dev/full "$tmp/full.mkv"
    expect 1 "cannot make the video $tmp/full.mkv: ffmpeg failed.*No space left" -- "$oddball" --headless \
        --key-at 0 --video "$tmp/full.mkv"
    # ffmpeg killed by a signal once it has read both inputs to their ends,
    # while it finishes the file it has begun: an unfinished video is a
    # failure, not a success.
    mkdir "$tmp/killed"
    cat >"$tmp/killed/ffmpeg" <<'FAKE'
#!/bin/sh
sound=
for a; do case $a in file:*) [ -z "$sound" ] && sound=${a#file:}; out=${a#file:} ;; esac; done
cat "$sound" >/dev/null &
cat >/dev/null
wait
echo "the start of a video" >"$out"
kill -KILL $$
FAKE
    chmod +x "$tmp/killed/ffmpeg"
    expect 1 "cannot make the video $tmp/killed.mkv: ffmpeg was killed by signal 9" -- env PATH="$tmp/killed:$PATH" \
        "$oddball" --headless --key-at 0 --video "$tmp/killed.mkv"
    ;;
*)
    echo "unknown case $case"; exit 2 ;;
esac
[ -z "$(ls -A "$tmp/tmp")" ] || fail "ffmpeg's sound pipe was left behind: $(ls -A "$tmp/tmp")"
[ "$failures" = 0 ] && echo "$case: passed"
[ "$failures" = 0 ]
