#!/usr/bin/env bash
# Whatever fails, nothing is lost and nothing waits for ever: files that were
# there before a failed run, outputs that are one file through a link, size
# limits and full disks, a display that goes away, a window another program
# takes away, a run killed outright, standard error closed, a named pipe
# nobody reads, an --out folder that cannot be written, what the run says,
# and an ffmpeg that never finishes, stalls, fails or does anything else.
# Usage: faults.sh ODDBALL CASE [window|no-window], CASE one of kept, links,
# descriptors, limits, full-disk, display, closed, killed, stderr, fifo,
# messages, encoder, encoder-end; the last says whether the program was built with the window
# (it is, unless told otherwise).
set -u
oddball="$1"
case="$2"
build="${3:-window}"
. "$(dirname "${BASH_SOURCE[0]}")/../../support/checks.sh"
cd "$tmp" || exit 1
ulimit -f 65536  # no run here may fill the disk: 64 MiB a file

# expect CODE PATTERN -- command...: the exit code and one line on stderr that matches.
expect() {
    local code=$1 pattern=$2
    shift 3
    timeout -k 5 60 "$@" >"$tmp/out" 2>"$tmp/err"
    local got=$?
    if [ "$got" != "$code" ] || ! grep -q -- "$pattern" "$tmp/err" || [ "$(wc -l <"$tmp/err")" != 1 ]; then
        fail "$* -> exit $got (wanted $code, one line with '$pattern'):"; cat "$tmp/err"
    fi
}
# A WAV whose header was written at the end: the RIFF and data sizes cover the file.
whole_wav() {
    local size
    size=$(stat -c %s "$1")
    [ "$size" -gt 80 ] && [ "$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')" = $((size - 8)) ] &&
        [ "$(od -An -tu4 -j76 -N4 "$1" | tr -d ' ')" = $((size - 80)) ] && [ $(((size - 80) % 4)) = 0 ]
}
# Every line of a trace is SECONDS EVENT...: nothing else was written into it.
only_trace_lines() { [ -s "$1" ] && ! grep -a -v -q -E '^[0-9]+\.[0-9]{6} [a-z]' "$1"; }
no_window() { [ "$build" = no-window ]; }
# ours PID: a live process of this test's stand-in ffmpeg (its environment
# names the test's folder of them), not another that took its number since:
# numbers come round again on a busy machine.
ours() {
    tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qxF "FAKE_DIR=$FAKE_DIR" &&
        ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null
}
# endFakes: the stand-ins still running, ended.
endFakes() { for p in $(cat "$FAKE_DIR/pids" 2>/dev/null); do ours "$p" && kill -KILL "$p"; done; }

case "$case" in
kept)
    # A run that fails before the show starts leaves the files that were there as they were.
    keep() { for f in "$@"; do echo keep >"$f"; done; }
    kept() {  # kept WHAT FILE...
        local what=$1 f
        shift
        for f in "$@"; do [ "$(cat "$f" 2>/dev/null)" = keep ] || fail "$what: $f was not kept"; done
    }
    keep t.txt w.wav
    expect 1 "cannot write shots into $tmp/none" -- "$oddball" --headless --trace t.txt --wav w.wav --shot 5 --out "$tmp/none"
    kept "a missing --out" t.txt w.wav
    keep v.mkv
    expect 1 "display\|window" -- env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$oddball" \
        --trace t.txt --wav w.wav --video v.mkv
    kept "no display" t.txt w.wav v.mkv
    expect 1 "no ffmpeg program on PATH" -- env PATH=/nonexistent "$oddball" --headless --trace t.txt --wav w.wav \
        --video v.mkv
    kept "no ffmpeg" t.txt w.wav v.mkv
    # An --out that cannot be written is found at the start, not when the first
    # shot is due (here after five minutes of a window's show). Root writes
    # into any folder of a writable file system, so the folder is a read-only one.
    mkdir ro
    if [ "$(id -u)" = 0 ]; then
        mount -t tmpfs -o ro,size=4k tmpfs ro 2>/dev/null || { echo "skipped: the read-only --out (no mount)"; rmdir ro; }
        trap 'umount "$tmp/ro" 2>/dev/null; rm -rf "$tmp"' EXIT
    else
        chmod 555 ro
    fi
    # An --out whose shots' names would pass the system's limit, and one that
    # takes no files though root passes every permission test: refused at
    # the start, by a file of the longest name made there and removed.
    long=.
    while [ ${#long} -lt 3870 ]; do long=$long/$(printf 'd%.0s' $(seq 200)); done
    long=$long/$(printf 'e%.0s' $(seq $((4076 - ${#long} - 1))))  # a shot's name fits, its temporary's not
    mkdir -p "$long"
    expect 1 "cannot write shots into .*: File name too long" -- "$oddball" --headless --trace t.txt --shot 5 \
        --out "$long"
    kept "an --out near the limit" t.txt
    [ -z "$(ls -A "$long")" ] || fail "the --out near the limit was left with $(ls -A "$long")"
    if [ "$(id -u)" = 0 ]; then
        expect 1 "cannot write shots into /proc" -- "$oddball" --headless --trace t.txt --shot 5 --out /proc
        kept "--out /proc" t.txt
    fi
    if [ -d ro ]; then
        # A build without the window refuses a window run before any output is tried.
        if no_window; then refused="this build has no window"; else refused="cannot write shots into ro"; fi
        expect 1 "$refused" -- env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$oddball" \
            --trace t.txt --shot 300 --out ro
        kept "a read-only --out" t.txt
        expect 1 "cannot write shots into ro" -- "$oddball" --headless --trace t.txt --shot 300 --out ro
        kept "a read-only --out, headless" t.txt
    fi
    ;;
links)
    # Two outputs that are one file, whatever the names, are a usage error;
    # two names that only look alike are two files.
    mkdir d elsewhere elsewhere/inner
    ln -s a.wav link.txt  # to a file that does not exist yet
    touch h.wav && ln h.wav h.txt
    ln -s d sd
    ln -s elsewhere/inner sl
    expect 2 "would both write" -- "$oddball" --headless --wav a.wav --trace link.txt
    [ ! -e a.wav ] || fail "a refused run wrote a.wav"
    expect 2 "would both write" -- "$oddball" --headless --wav link.txt --trace a.wav
    expect 2 "would both write" -- "$oddball" --headless --wav h.wav --trace h.txt
    expect 2 "would both write" -- "$oddball" --headless --out sd --shot 5 --wav d/shot-0005000.png
    expect 2 "would both write" -- "$oddball" --headless --out d --shot 5 --trace "$tmp/sd/shot-0005000.png"
    expect 2 "would both write" -- "$oddball" --headless --wav d/x.wav --trace sd/../d/x.wav
    timeout -k 5 60 "$oddball" --headless --card none --key-at 0 --wav sl/../x.wav --trace x.wav 2>"$tmp/err" ||
        { fail "sl/../x.wav and x.wav, two files, were refused:"; cat "$tmp/err"; }
    whole_wav elsewhere/x.wav || fail "sl/../x.wav is not the WAV"
    grep -q " exit 0$" x.wav || fail "x.wav is not the trace"
    # Told apart by the file they open: one pipe by two names, a named pipe
    # through a link (refused without opening it); /dev/null takes any number.
    timeout -k 5 60 "$oddball" --headless --wav /dev/stdout --trace /dev/fd/1 2>"$tmp/err" | cat >/dev/null
    code=${PIPESTATUS[0]}
    [ "$code" = 2 ] && grep -q "would both write" "$tmp/err" || { fail "two outputs on one pipe: exit $code"; cat "$tmp/err"; }
    mkfifo fifo && ln -s fifo fifolink
    expect 2 "would both write" -- "$oddball" --headless --wav fifo --trace fifolink
    timeout -k 5 60 "$oddball" --headless --card none --key-at 0 --wav /dev/null --trace /dev/null --video /dev/null.mkv \
        2>"$tmp/err" >/dev/null
    code=$?
    [ "$code" != 2 ] || { fail "/dev/null twice was refused:"; cat "$tmp/err"; }
    ;;
descriptors)
    # An output that names a descriptor the program was given writes through
    # it as the shell set it up: at its offset, appending when it appends,
    # never emptied; one that names a closed descriptor is refused at start.
    echo before >all.log
    timeout -k 5 60 "$oddball" --headless --card none --key-at 1 --trace /dev/stdout >>all.log
    tail -n +2 all.log >rest.txt
    [ "$(head -n 1 all.log)" = before ] && only_trace_lines rest.txt ||
        fail ">> all.log: $(head -c 60 all.log | od -c | head -n 2)"
    (
        echo header
        timeout -k 5 60 "$oddball" --headless --card none --key-at 1 --trace /dev/stdout
        echo footer
    ) >framed.txt
    sed '1d;$d' framed.txt >inside.txt
    [ "$(head -n 1 framed.txt)" = header ] && [ "$(tail -n 1 framed.txt)" = footer ] && only_trace_lines inside.txt || fail "( echo header; ...; echo footer ) > f: $(head -n 3 framed.txt)"
    echo kept >fd3.log
    timeout -k 5 60 "$oddball" --headless --card none --key-at 1 --trace /dev/fd/3 3>>fd3.log
    [ "$(head -n 1 fd3.log)" = kept ] && grep -q " exit 0$" fd3.log || fail "3>> fd3.log: $(head -n 2 fd3.log)"
    # A file the shell made for the WAV alone gets a file's header.
    timeout -k 5 60 "$oddball" --headless --card none --key-at 0 --wav /dev/stdout >song.wav
    whole_wav song.wav || fail "--wav /dev/stdout > song.wav has no file's header"
    expect 1 "cannot write the WAV file /dev/stdout: Bad file descriptor" -- bash -c 'exec "$@" >&-' - "$oddball" \
        --headless --wav /dev/stdout
    expect 1 "cannot write the trace file /dev/fd/7: Bad file descriptor" -- "$oddball" --headless --trace /dev/fd/7
    ;;
limits)
    # A file-size limit is a write error like any other: one line naming the
    # file, exit 1, the WAV's header for the samples that fit, the trace
    # ending on a whole line, no temporary left (and no SIGXFSZ: exit 153).
    limited=(bash -c 'ulimit -f "$1"; shift; exec "$@"' -)  # limited KIB COMMAND...
    mkdir shots
    # The shot due later is not a second problem: the show was stopped by the WAV.
    expect 1 "cannot write the WAV file w.wav: File too large" -- "${limited[@]}" 100 "$oddball" --headless \
        --wav w.wav --trace t.txt --shot 5 --out shots
    whole_wav w.wav || fail "the WAV cut by the limit has no header for what it holds: $(od -An -tx1 -N16 w.wav)"
    [ "$(stat -c %s w.wav)" -gt 90000 ] || fail "the WAV cut by the limit kept only $(stat -c %s w.wav) bytes"
    ends_on_a_line t.txt || fail "the trace beside the cut WAV does not end on a whole line"
    expect 1 "cannot write the trace file t.txt: File too large" -- "${limited[@]}" 1 "$oddball" --headless \
        --card none --key-at 0 --trace t.txt
    ends_on_a_line t.txt || fail "the trace cut by the limit ends inside a line: $(tail -c 40 t.txt)"
    expect 1 "shot-0060000.png: File too large" -- "${limited[@]}" 1 "$oddball" --headless --key-at 61 --shot 60 \
        --out shots
    [ -z "$(ls -A shots)" ] || fail "a shot cut by the limit left $(ls -A shots)"
    ;;
full-disk)
    # The same on a full disk: a small file system of its own.
    [ "$(id -u)" = 0 ] && mkdir small && mount -t tmpfs -o size=256k tmpfs small 2>/dev/null ||
        { echo "skipped: no small file system to fill (needs root and tmpfs)"; exit 77; }
    trap 'umount "$tmp/small" 2>/dev/null; rm -rf "$tmp"' EXIT
    timeout -k 5 60 "$oddball" --headless --card none --key-at 0 --wav small/w.wav --trace small/t.txt 2>"$tmp/err"
    code=$?
    [ "$code" = 1 ] && grep -q "small/w.wav: No space left on device" "$tmp/err" &&
        ! grep -v -q "No space left on device" "$tmp/err" || { fail "a full disk: exit $code"; cat "$tmp/err"; }
    whole_wav small/w.wav || fail "the WAV on a full disk has no header for what it holds"
    ends_on_a_line small/t.txt || fail "the trace on a full disk ends inside a line: $(tail -c 40 small/t.txt)"
    # The trace alone fills it, a line at a time.
    rm -f small/*
    head -c 1M /dev/zero >small/filler 2>/dev/null
    truncate -s -4096 small/filler  # one page free: the trace fills it part of the way into a line
    expect 1 "cannot write the trace file small/t.txt: No space left on device" -- "$oddball" --headless \
        --card none --trace small/t.txt
    ends_on_a_line small/t.txt || fail "the trace on a full disk ends inside a line: $(tail -c 40 small/t.txt)"
    ;;
display)
    # The X server dies under a window run: the run ends as a stop would, its
    # outputs finished, with one line and exit 1.
    if no_window; then echo "skipped: no window in this build"; exit 77; fi
    command -v Xvfb >/dev/null || { echo "skipped: no Xvfb (scripts/deps.sh installs xvfb)"; exit 77; }
    exec 3>"$tmp/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 2>/dev/null &
    xpid=$!  # the server itself, so that killing it takes the display away
    exec 3>&-
    trap 'kill -KILL $xpid 2>/dev/null; rm -rf "$tmp"' EXIT
    wait_for '[ -s "$tmp/display" ]' || { fail "Xvfb did not start"; exit 1; }
    # SDL cannot be shut down on a dead connection (it would wait for the
    # server for ever), so what it holds is left to the process's exit: no
    # leak check for this run in a sanitized build.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    DISPLAY=":$(cat "$tmp/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout -k 5 60 "$oddball" \
        --card none --trace t.txt --wav w.wav 2>"$tmp/err" &
    pid=$!
    wait_for 'grep -q "step 2" t.txt 2>/dev/null || ! kill -0 $pid 2>/dev/null'
    kill -KILL $xpid
    wait $xpid 2>/dev/null
    wait $pid
    code=$?
    [ "$code" = 1 ] && grep -q "display" "$tmp/err" && [ "$(wc -l <"$tmp/err")" = 1 ] ||
        { fail "the display went away: exit $code"; cat "$tmp/err"; }
    whole_wav w.wav || fail "the display went away: the WAV's header is not written"
    ends_on_a_line t.txt || fail "the display went away: the trace ends inside a line"
    ;;
stderr)
    # Standard error closed: the notes of a window run (the scale lowered, no
    # audio device) go nowhere, never into an output that took descriptor 2.
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none timeout -k 5 30 "$oddball" --card none --key-at 0 --trace t.txt \
        --wav w.wav --scale 16 2>&- &
    pid=$!
    wait_for 'grep -q "step 2" t.txt 2>/dev/null || ! kill -0 $pid 2>/dev/null'
    kill -TERM $pid
    wait $pid
    code=$?
    [ "$code" = 143 ] || [ "$code" = 1 ] || fail "a window run with stderr closed: exit $code"
    if [ "$code" != 1 ]; then
        only_trace_lines t.txt || fail "the trace holds more than trace lines: $(grep -a -v -E '^[0-9]+\.[0-9]{6} ' t.txt | head -n 2)"
        ! grep -a -q "oddball:" w.wav || fail "the WAV holds the program's notes"
        whole_wav w.wav || fail "the WAV of a run with stderr closed is not whole"
    fi
    # Headless, a failure's line has nowhere to go but the exit code says it.
    "$oddball" --headless --trace t.txt --shot 1 --out "$tmp/none" 2>&-
    [ $? = 1 ] || fail "a failing run with stderr closed did not exit 1"
    ;;
fifo)
    # A stop signal while an output waits to open (a named pipe nobody reads) ends the run with 128 + N.
    mkfifo p
    timeout -k 5 20 "$oddball" --headless --wav p --trace t.txt 2>"$tmp/err" &
    pid=$!
    sleep 0.5
    kill -TERM $pid
    wait $pid
    code=$?
    [ "$code" = 143 ] || { fail "SIGTERM while the WAV's pipe opens: exit $code, not 143"; cat "$tmp/err"; }
    ! grep -q "Interrupted" "$tmp/err" || fail "the stop was reported as an error: $(cat "$tmp/err")"
    # --video into a named pipe: not opened to try it, so that its reader
    # gets the whole .mkv; an .mp4, which ffmpeg finishes by seeking back,
    # refused at the start.
    if command -v ffmpeg >/dev/null; then
        mkfifo v.mkv v.mp4
        timeout 100 cat v.mkv >got.mkv &
        reader=$!
        timeout -k 5 100 "$oddball" --headless --key-at 0 --video v.mkv 2>"$tmp/err"
        code=$?
        wait $reader
        said=$(ffmpeg -v error -i got.mkv -f null - 2>&1 | head -n 2)
        [ "$code" = 0 ] && [ -s got.mkv ] && [ -z "$said" ] ||
            { fail "--video into a named pipe: exit $code, $(stat -c %s got.mkv) bytes read: $said"; cat "$tmp/err"; }
        expect 1 "cannot write the video v.mp4 into a pipe: an .mp4 is finished by seeking back" -- "$oddball" \
            --headless --video v.mp4
    fi
    # No display for a window: said at once, not after the pipe's reader came.
    expect 1 "display\|window" -- env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$oddball" --wav p
    ;;
messages)
    # What the run says is one line of text each, in the user's terms: a shot's
    # time as typed, a name's control bytes shown, not sent to the terminal.
    expect 1 "the shot at 10000000 s (./shot-10000000000.png) was not taken" -- "$oddball" --headless --key-at 0 \
        --shot 10000000
    expect 1 "cannot write the trace file no/a[\\]x0ab[\\]x1b\[31m.txt: No such file" -- "$oddball" --headless \
        --trace $'no/a\nb\e[31m.txt'
    # A file another run is writing: refused at the start, naming that run,
    # and the other run's files left as they are.
    if ! no_window; then
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$oddball" --card none --trace busy.txt --wav busy.wav \
            --video busy.mkv 2>/dev/null &
        pid=$!
        wait_for "grep -q 'step 2' busy.txt 2>/dev/null || ! kill -0 $pid 2>/dev/null"
        for output in "--trace busy.txt" "--wav busy.wav" "--video busy.mkv"; do
            set -- $output
            expect 1 "cannot write the [a-zA-Z ]* busy\.[a-z]*: another run is writing it (process $pid)" -- "$oddball" \
                --headless --key-at 0 "$@"
        done
        stop $pid TERM
        [ "$got" = 143 ] && only_trace_lines busy.txt && whole_wav busy.wav ||
            fail "the run whose files another run tried: exit $got, its files mixed or cut"
    fi
    # One file of each kind: a second --wav is a mistake, not the one that counts.
    expect 2 "option --wav is given twice" -- "$oddball" --headless --wav a.wav --wav b.wav
    [ ! -e a.wav ] && [ ! -e b.wav ] || fail "a refused run wrote a WAV"
    # A stop before a shot's time: the shot was not due, and nothing is said of it.
    if ! no_window; then
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$oddball" --card none --trace t.txt --shot 300 2>"$tmp/err" &
        pid=$!
        wait_for "grep -q 'step 2' t.txt 2>/dev/null || ! kill -0 $pid 2>/dev/null"
        stop $pid TERM
        [ "$got" = 143 ] && [ ! -s "$tmp/err" ] || { fail "a stop before a shot's time: exit $got:"; cat "$tmp/err"; }
    fi
    ;;
encoder)
    # Stand-in ffmpeg programs: each records its pid, finds the sound pipe in
    # its arguments and then takes everything and hangs, takes everything and
    # fails, takes nothing, or takes the pictures and never the sound.
    mkdir fake
    cat >fake/ffmpeg <<'EOF'
#!/bin/sh
echo $$ >>"$FAKE_DIR/pids"
for a; do case $a in file:*/sound) sound=${a#file:} ;; esac; done
case $FAKE_MODE in
hang) cat "$sound" >/dev/null & cat >/dev/null; wait; touch "$FAKE_DIR/ended.$FAKE_TAG"; exec sleep 600 ;;
fail) cat "$sound" >/dev/null & cat >/dev/null; wait; echo "fake: the file could not be finished" >&2; exit 1 ;;
nothing) exec sleep 600 ;;
pictures) exec cat >/dev/null ;;
esac
EOF
    chmod +x fake/ffmpeg
    export FAKE_DIR="$tmp/fake"
    trap 'endFakes; rm -rf "$tmp"' EXIT
    mkdir "$tmp/tmp" && export TMPDIR="$tmp/tmp"
    # run NAME MODE OPTION...: in the background, timed; its exit code and time land in NAME.code, NAME.ms.
    run() {
        local name=$1 mode=$2
        shift 2
        (
            start=$(date +%s%N)
            FAKE_MODE=$mode FAKE_TAG=$name PATH="$tmp/fake:$PATH" timeout -k 5 150 "$oddball" --headless --video "$name.mkv" "$@" \
                2>"$name.err"
            echo $? >"$name.code"
            echo $((($(date +%s%N) - start) / 1000000)) >"$name.ms"
        ) &
    }
    # The long ones at once: each needs about a minute of waiting.
    run hang hang --key-at 0
    run nothing nothing --key-at 90
    run pictures pictures --key-at 90
    run fails fail --key-at 0
    # A stop signal while ffmpeg, having taken everything, does not exit: 143 at once.
    FAKE_MODE=hang FAKE_TAG=stop PATH="$tmp/fake:$PATH" timeout -k 5 60 "$oddball" --headless --key-at 0 --video stop.mkv \
        2>stop.err &
    pid=$!
    wait_for '[ -e "$FAKE_DIR/ended.stop" ]' || fail "the stand-in never saw the end of both streams"
    sleep 0.5
    kill -TERM $pid
    stoppedAt=$(date +%s%N)
    wait $pid
    code=$?
    elapsed=$((($(date +%s%N) - stoppedAt) / 1000000))
    [ "$code" = 143 ] && [ "$elapsed" -lt 2000 ] ||
        { fail "SIGTERM while ffmpeg will not exit: exit $code after $elapsed ms (wanted 143 at once)"; cat stop.err; }
    wait
    # checkRun NAME CODE PATTERN LEAST_MS MOST_MS
    checkRun() {
        local name=$1 code ms
        code=$(cat "$name.code") ms=$(cat "$name.ms")
        if [ "$code" != "$2" ] || ! grep -q -- "$3" "$name.err" || [ "$(wc -l <"$name.err")" != 1 ] ||
            [ "$ms" -lt "$4" ] || [ "$ms" -gt "$5" ]; then
            fail "$name: exit $code after $ms ms (wanted $2 after $4 to $5 ms, one line with '$3'):"; cat "$name.err"
        fi
    }
    checkRun hang 1 "ffmpeg did not finish" 55000 75000
    checkRun fails 1 "ffmpeg failed (exit status 1): fake: the file could not be finished" 0 30000
    checkRun nothing 1 "ffmpeg took nothing" 55000 75000
    checkRun pictures 1 "ffmpeg took none of the sound" 55000 75000
    for p in $(cat "$FAKE_DIR/pids"); do
        ours "$p" && fail "a stand-in ffmpeg ($p) was left running"
    done
    [ -z "$(ls -A "$tmp/tmp")" ] || fail "ffmpeg's sound pipe was left behind: $(ls -A "$tmp/tmp")"
    ;;
closed)
    # Another X client takes the window away: destroys it (as a window
    # manager's "close" may, and `xdotool windowclose` does), which ends the
    # run as a close does, exit 0 and every output finished, also while the
    # show waits for ffmpeg; or has the server kill the window's connection
    # (`xdotool windowkill`), which ends it as a lost display does, saying so.
    if no_window; then echo "skipped: no window in this build"; exit 77; fi
    for p in Xvfb xdotool; do
        command -v $p >/dev/null || { echo "skipped: no $p (scripts/deps.sh installs xvfb and xdotool)"; exit 77; }
    done
    exec 3>"$tmp/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 2>/dev/null &
    xpid=$!
    exec 3>&-
    mkdir fake
    # A stand-in ffmpeg that, both its inputs ended, changes its file for ever.
    export FAKE_DIR="$tmp/fake"
    cat >fake/ffmpeg <<'EOF'
#!/bin/sh
echo $$ >>"$FAKE_DIR/pids"
for a; do case $a in file:*/sound) sound=${a#file:} ;; file:*) out=${a#file:} ;; esac; done
cat "$sound" >/dev/null & cat >/dev/null; wait
while :; do echo x >>"$out"; sleep 0.05; done
EOF
    chmod +x fake/ffmpeg
    trap 'kill -KILL $xpid 2>/dev/null; endFakes; rm -rf "$tmp"' EXIT
    wait_for '[ -s "$tmp/display" ]' || { fail "Xvfb did not start"; exit 1; }
    export DISPLAY=":$(cat "$tmp/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
    # What SDL holds is left to the process's exit once the window is gone:
    # no leak check for these runs in a sanitized build.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    # takeAway HOW NAME OPTION...: a window run with a trace and a WAV, its
    # window taken away once the show is under way; exit code in $code, the
    # time from then to the end in $ms.
    takeAway() {
        local how=$1 name=$2 window
        shift 2
        PATH="$tmp/fake:$PATH" timeout -k 5 60 "$oddball" --card none --trace "$name.txt" --wav "$name.wav" "$@" \
            2>"$name.err" &
        pid=$!
        wait_for "grep -q 'step 2' $name.txt 2>/dev/null || ! kill -0 $pid 2>/dev/null"
        window=$(timeout 10 xdotool search --sync --name '^oddball$' | head -n 1)
        [ -n "$window" ] || fail "$name: no window named oddball on the display"
        local at=$(date +%s%N)
        xdotool "$how" "$window"
        wait $pid
        code=$? ms=$((($(date +%s%N) - at) / 1000000))
        whole_wav "$name.wav" || fail "$name: the WAV's header is not written"
        ends_on_a_line "$name.txt" || fail "$name: the trace ends inside a line"
    }
    takeAway windowclose destroyed --shot 300  # (a shot not due yet is no problem)
    [ "$code" = 0 ] && [ ! -s destroyed.err ] || { fail "the window destroyed: exit $code (wanted 0, silent):"; cat destroyed.err; }
    takeAway windowclose encoding --video encoding.mkv
    [ "$code" = 1 ] && [ "$ms" -lt 3000 ] && [ "$(wc -l <encoding.err)" = 1 ] &&
        grep -q "ffmpeg had not finished the file and did no work on it after the window was closed" encoding.err ||
        { fail "the window destroyed while ffmpeg changes its file for ever: exit $code after $ms ms:"; cat encoding.err; }
    takeAway windowkill killed
    [ "$code" = 1 ] && [ "$(wc -l <killed.err)" = 1 ] && grep -q "the X server ended the window's connection" killed.err ||
        { fail "the window's connection killed: exit $code:"; cat killed.err; }
    ;;
killed)
    # A run killed outright (no chance to finish anything) leaves a WAV that
    # plays up to about a second before the kill: its header, valid from the
    # first byte, is brought up to date as the sound is written. A window run
    # on SDL's dummy drivers, paced by the real clock, is killed after a few
    # seconds of sound.
    if no_window; then echo "skipped: no window in this build"; exit 77; fi
    for sig in KILL SEGV USR1 ALRM; do  # (a background job has SIGQUIT ignored)
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$oddball" --card none --trace "$sig.txt" --wav "$sig.wav" \
            2>/dev/null &
        pid=$!
        wait_for "grep -q 'step 2' $sig.txt 2>/dev/null || ! kill -0 $pid 2>/dev/null"
        sleep 2
        kill -"$sig" $pid
        wait $pid 2>/dev/null
        size=$(stat -c %s "$sig.wav")
        data=$(od -An -tu4 -j76 -N4 "$sig.wav" | tr -d ' ')
        rate=$(od -An -tu4 -j60 -N4 "$sig.wav" | tr -d ' ')
        [ "$(od -An -c -N4 "$sig.wav" | tr -d ' ')" = RIFF ] && [ "$(od -An -tu4 -j4 -N4 "$sig.wav" | tr -d ' ')" = $((data + 72)) ] &&
            [ "$data" -gt 0 ] && [ $((data % 4)) = 0 ] && [ "$data" -le $((size - 80)) ] &&
            [ $((size - 80 - data)) -le $((2 * rate * 4)) ] ||
            fail "killed by SIG$sig: the WAV's header says $data bytes of sound at $rate Hz in a file of $size bytes"
        said=$(ffmpeg -v error -i "$sig.wav" -f null - 2>&1 | head -n 2)
        [ -z "$said" ] || fail "killed by SIG$sig: the WAV does not decode: $said"
    done
    ;;
encoder-end)
    # The encoder's end, whatever the program called ffmpeg does once both
    # its inputs ended: it changes its file for ever without working, works
    # for ever, works two seconds more and then writes the file, exits 0
    # having written nothing, is a wrapper whose real encoder is its child,
    # or floods its standard error (more than the file-size limit) and fails.
    mkdir fake
    cat >fake/ffmpeg <<'EOF'
#!/bin/bash
echo $$ >>"$FAKE_DIR/pids"
echo $$ >"$FAKE_DIR/pid.$FAKE_TAG"
for a; do case $a in file:*/sound) sound=${a#file:} ;; file:*) out=${a#file:} ;; esac; done
takeAll() { cat "$sound" >/dev/null & cat >/dev/null; wait; touch "$FAKE_DIR/ended.$FAKE_TAG"; }
now() { echo "${EPOCHREALTIME/./}"; }
case $FAKE_MODE in
touch) takeAll; while :; do echo x >>"$out"; sleep 0.05; done ;;
burn) takeAll; while :; do :; done ;;
slow) takeAll; end=$(($(now) + 2000000)); while [ "$(now)" -lt $end ]; do :; done; echo done >"$out"; exit 0 ;;
empty) takeAll; exit 0 ;;
wrapper)
    bash -c 'echo $$ >>"$FAKE_DIR/pids"; echo $$ >"$FAKE_DIR/real"; cat "$1" >/dev/null & cat >/dev/null; wait
        touch "$FAKE_DIR/ended.$FAKE_TAG"; exec sleep 600' - "$sound"
    exit 0 ;;
flood) yes "fake: the first of many lines" | head -c 100000000 >&2 || exit 3; takeAll; exit 1 ;;
esac
EOF
    chmod +x fake/ffmpeg
    export FAKE_DIR="$tmp/fake"
    trap 'endFakes; rm -rf "$tmp"' EXIT
    mkdir "$tmp/tmp" && export TMPDIR="$tmp/tmp"
    # fakeRun MODE TAG OPTION...: the run with the stand-in, its stderr in TAG.err.
    fakeRun() {
        local mode=$1 tag=$2
        shift 2
        FAKE_MODE=$mode FAKE_TAG=$tag PATH="$tmp/fake:$PATH" timeout -k 5 150 "$oddball" --headless --video "$tag.mkv" \
            "$@" 2>"$tag.err"
    }
    # The one that waits for the bound, in the background: a 27 s show gives ffmpeg 60 s.
    (
        start=$(date +%s%N)
        fakeRun touch bound --key-at 0
        echo $? >bound.code
        echo $((($(date +%s%N) - start) / 1000000)) >bound.ms
    ) &
    # stopAtEnd MODE TAG: a run whose ffmpeg saw both inputs end, then SIGTERM; its pid in $pid.
    stopAtEnd() {
        FAKE_MODE=$1 FAKE_TAG=$2 PATH="$tmp/fake:$PATH" "$oddball" --headless --key-at 0 --video "$2.mkv" 2>"$2.err" &
        pid=$!
        wait_for "[ -e '$FAKE_DIR/ended.$2' ]" || fail "$2: the stand-in never saw the end of both streams"
        kill -TERM $pid
        stoppedAt=$(date +%s%N)
    }
    # ended CODE MIN_MS MAX_MS PATTERN: the run stopped by stopAtEnd ended so, with one line matching (none if empty).
    ended() {
        wait_for "! kill -0 $pid 2>/dev/null" 100 || kill -KILL $pid
        wait $pid
        local code=$? ms=$((($(date +%s%N) - stoppedAt) / 1000000)) err=$tag.err
        if [ "$code" != "$1" ] || [ "$ms" -lt "$2" ] || [ "$ms" -gt "$3" ] ||
            { [ -n "$4" ] && { ! grep -q -- "$4" "$err" || [ "$(wc -l <"$err")" != 1 ]; }; } ||
            { [ -z "$4" ] && [ -s "$err" ]; }; then
            fail "$tag: exit $code $ms ms after SIGTERM (wanted $1 after $2 to $3 ms, and '${4:-no line}'):"; cat "$err"
        fi
    }
    # Changing its file without working: given up on half a second after the stop.
    tag=touch stopAtEnd touch touch
    tag=touch ended 143 0 1500 "did no work on it after the stop signal"
    # Working: waited for while it works; a second signal ends the wait at once.
    tag=burn stopAtEnd burn burn
    sleep 1.5
    kill -0 $pid 2>/dev/null || fail "a working ffmpeg was given up on 1.5 s after the stop signal"
    kill -TERM $pid
    stoppedAt=$(date +%s%N)
    tag=burn ended 143 0 700 "a second stop signal came before ffmpeg had finished the file"
    # Working two seconds more after the stop: the file is finished.
    tag=slow stopAtEnd slow slow
    tag=slow ended 143 1500 4000 ""
    [ "$(cat slow.mkv 2>/dev/null)" = done ] || fail "the stop gave up on a working ffmpeg: slow.mkv is not its file"
    # A wrapper: its child, the real encoder, ends with it.
    tag=wrapper stopAtEnd wrapper wrapper
    tag=wrapper ended 143 0 1500 "did no work on it after the stop signal"
    wait_for '[ -s "$FAKE_DIR/real" ]' 10
    # (A zombie is not running: the real encoder's parent was the wrapper, which was killed first.)
    ours "$(cat "$FAKE_DIR/real")" && fail "the wrapper's real encoder was left running"
    # Killed while it waits for ffmpeg, the run leaves its other outputs finished.
    FAKE_MODE=touch FAKE_TAG=killed PATH="$tmp/fake:$PATH" "$oddball" --headless --key-at 0 --video killed.mkv \
        --wav killed.wav --trace killed.txt 2>killed.err &
    pid=$!
    wait_for '[ -e "$FAKE_DIR/ended.killed" ]' || fail "killed: the stand-in never saw the end of both streams"
    sleep 0.3
    kill -KILL $pid
    wait $pid 2>/dev/null
    p=$(cat "$FAKE_DIR/pid.killed")
    ours "$p" && kill -KILL "$p"  # (a killed run leaves ffmpeg to finish its file, here never)
    whole_wav killed.wav || fail "killed while ffmpeg finishes: the WAV's header is not written"
    grep -q " exit 0$" killed.txt || fail "killed while ffmpeg finishes: the trace has no last line"
    # Exits 0 having written nothing, or having flooded its messages: failures that say so.
    expect 1 "cannot make the video empty.mkv: ffmpeg ended without writing the file" -- \
        env FAKE_MODE=empty FAKE_TAG=empty PATH="$tmp/fake:$PATH" "$oddball" --headless --key-at 0 --video empty.mkv
    expect 1 "cannot make the video flood.mkv: ffmpeg failed (exit status 1): fake: the first of many lines$" -- \
        env FAKE_MODE=flood FAKE_TAG=flood PATH="$tmp/fake:$PATH" "$oddball" --headless --key-at 0 --video flood.mkv
    wait
    code=$(cat bound.code) ms=$(cat bound.ms)
    [ "$code" = 1 ] && [ "$ms" -gt 55000 ] && [ "$ms" -lt 75000 ] &&
        grep -q "ffmpeg had not finished the file 60 s after its last input" bound.err ||
        { fail "an ffmpeg that changes its file for ever: exit $code after $ms ms (wanted 1 after about 60 s):"; cat bound.err; }
    for p in $(cat "$FAKE_DIR/pids"); do
        ours "$p" && fail "a stand-in ffmpeg ($p) was left running"
    done
    [ -z "$(ls -A "$tmp/tmp")" ] || fail "ffmpeg's sound pipe was left behind: $(ls -A "$tmp/tmp")"
    ;;
*)
    echo "unknown case $case"; exit 2 ;;
esac
[ "$failures" = 0 ] && echo "$case: passed"
[ "$failures" = 0 ]
