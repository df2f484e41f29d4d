#!/usr/bin/env bash
# The program's exit codes, its one-line messages and its files, as a user meets them.
# usage: exit_codes.sh ODDBALL FAIL_CLOSE_LIBRARY headless|window
# (FAIL_CLOSE_LIBRARY: see tests/support/fail_close.cpp); the window's part
# needs a build with a window, and SDL's dummy drivers.
set -u
oddball="$1" failClose="$2" part="$3"
. "$(dirname "${BASH_SOURCE[0]}")/../../support/checks.sh"
checks=0
# No run here may go on for ever or fill the disk: each gets two minutes (then
# SIGTERM, and SIGKILL 5 s later for one that ignores it) and 64 MiB per file
# it writes.
ulimit -f 65536
expect() {  # expect CODE PATTERN -- command...
    local code=$1 pattern=$2
    shift 3
    checks=$((checks + 1))
    bounded 120 "$@" >"$tmp/out" 2>"$tmp/err"
    local got=$?
    [ "$got" = 124 ] || [ "$got" = 137 ] && echo "stopped after 120 s: $*" >>"$tmp/err"
    [ "$got" = 153 ] && echo "stopped at the 64 MiB file size limit: $*" >>"$tmp/err"
    if [ "$got" != "$code" ] || { [ -n "$pattern" ] && ! grep -q -- "$pattern" "$tmp/err" "$tmp/out"; }; then
        fail "$* -> exit $got (wanted $code, and '$pattern')"; cat "$tmp/err"
    elif [ "$code" != 0 ] && [ "$(wc -l <"$tmp/err")" != 1 ]; then
        fail "$* printed more than one line:"; cat "$tmp/err"
    fi
}
that() {  # that DESCRIPTION -- command...: a check on what a run left behind
    local what=$1
    shift 2
    checks=$((checks + 1))
    "$@" || fail "$what"
}
# A WAV whose header was written at the end: its RIFF size is the file's size less 8.
whole_wav() {
    [ "$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')" = "$(($(stat -c %s "$1") - 8))" ]
}
# A window run in the background: env runs timeout in its own place, so $! is
# timeout's pid, and timeout kills the run outright after 60 s whatever it does
# with other signals.
window=(env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60)

results() {
    echo "$((checks - failures)) passed, $failures failed"
    [ "$failures" = 0 ]
}

if [ "$part" = window ]; then
    # No display: at once, with the way out, and never an invisible window.
    expect 1 "--headless" -- env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$oddball"
    expect 1 "no display.*--headless" -- env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$oddball"

    # A larger window than the desktop is made smaller, with one note (the dummy desktop is 1024x768).
    set -m  # background runs take SIGINT like a foreground one
    "${window[@]}" "$oddball" --scale 16 --card none 2>"$tmp/err" &
    pid=$!
    wait_for 'grep -q "does not fit" "$tmp/err"'
    stop "$pid" TERM
    that "--scale 16 on the dummy desktop is lowered to 2 with a note (exit $got)" -- \
        eval '[ "$got" = 143 ] && grep -q "scale 16 does not fit the desktop (1024x768); using 2" "$tmp/err"'

    # A stop signal ends a window run cleanly with 128 + its number, its files whole.
    for run in "INT 2" "TERM 15" "HUP 1"; do
        set -- $run
        rm -rf "$tmp/sig" && mkdir "$tmp/sig"
        "${window[@]}" "$oddball" --card none --trace "$tmp/sig/t" --wav "$tmp/sig/w" --shot 0.5 --shot 0.9 \
            --out "$tmp/sig" 2>"$tmp/err" &
        pid=$!
        wait_for '[ -e "$tmp/sig/shot-0000900.png" ]'
        stop "$pid" "$1"
        that "window run, SIG$1: exit $got, wanted $((128 + $2))" -- [ "$got" = $((128 + $2)) ]
        that "window run, SIG$1: the trace ends on a whole line" -- ends_on_a_line "$tmp/sig/t"
        that "window run, SIG$1: the WAV's header is written" -- whole_wav "$tmp/sig/w"
        that "window run, SIG$1: both shots and nothing else" -- \
            [ "$(cd "$tmp/sig" && ls)" = "$(printf 'shot-0000500.png\nshot-0000900.png\nt\nw')" ]
    done
    set +m
    results
    exit
fi

expect 2 "unknown option '--bogus'.*--help" -- "$oddball" --bogus
expect 2 "unknown option '-v'.*--help" -- "$oddball" -v
expect 2 "needs a value.*--help" -- "$oddball" --headless --shot
expect 2 "seconds.*--help" -- "$oddball" --headless --key-at later
expect 2 "126.*--help" -- "$oddball" --headless "$(printf 'x%.0s' $(seq 127))"
expect 2 "would both write" -- "$oddball" --headless --wav "$tmp/x" --trace "$tmp/x"
expect 0 "Usage: oddball" -- "$oddball" --help
expect 0 "Usage: oddball" -- timeout 10 "$oddball" -h
expect 0 "oddball [0-9]" -- "$oddball" --version
expect 1 "No space left on device" -- sh -c '"$0" --help >/dev/full' "$oddball"
expect 1 "standard output" -- sh -c '"$0" --version >&-' "$oddball"

# Files that cannot be written say why, stop the run at once and leave nothing half-written.
expect 1 "cannot write the trace.*No such file" -- "$oddball" --headless --trace "$tmp/no/such/dir/t.txt"
expect 1 "cannot write the WAV file.*No such file" -- "$oddball" --headless --trace "$tmp/early.txt" --wav "$tmp/no/w.wav"
that "an output that cannot be made leaves the others unmade" -- test ! -e "$tmp/early.txt"
ln -s "$tmp/early.wav" "$tmp/link.wav"  # as /dev/stdout is
expect 1 "cannot write shots" -- "$oddball" --headless --wav "$tmp/link.wav" --shot 1 --out "$tmp/none"
that "only plain files are removed, never a link" -- test -L "$tmp/link.wav"
expect 1 "trace file /dev/full: No space left on device" -- "$oddball" --headless --card none --trace /dev/full
expect 1 "WAV file /dev/full: No space left on device" -- \
    timeout 20 "$oddball" --headless --card none --key-at 100000 --wav /dev/full --trace "$tmp/full.txt"
that "a failing WAV stops the run at once" -- eval '! grep -q exit "$tmp/full.txt"'
expect 1 "trace file /dev/full: No space left on device" -- \
    "$oddball" --headless --card none --key-at 100000 --trace /dev/full --wav "$tmp/trace-full.wav"
that "a failing trace stops the run at its first line, not at the end of the show" -- \
    [ "$(stat -c %s "$tmp/trace-full.wav")" -lt $((44100 * 4)) ]
# An output that fails only as it is closed (its last flush or the close
# itself) is not written either: on a file and on a pipe.
# failingAtClose OUTPUT flush|close: the command prefix in ${failing[@]}.
failingAtClose() {
    failing=(env LD_PRELOAD="$failClose" ODDBALL_FAIL_CLOSE="$1" ODDBALL_FAIL_AT="$2"
             ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
}
for at in flush close; do
    failingAtClose "$tmp/last.wav" $at
    expect 1 "cannot write the WAV file $tmp/last.wav: " -- \
        "${failing[@]}" "$oddball" --headless --card none --key-at 0 --wav "$tmp/last.wav"
    failingAtClose pipe: $at
    expect 1 "cannot write the WAV file /dev/stdout: " -- bash -c '"$@" | cat >/dev/null; exit ${PIPESTATUS[0]}' -- \
        "${failing[@]}" "$oddball" --headless --card none --key-at 0 --wav /dev/stdout
done
expect 1 "cannot write shots into $tmp/none: No such file" -- "$oddball" --headless --shot 1 --out "$tmp/none"
# A 2 kB shot fails as it is closed, a 7 kB one inside the PNG library.
for shot in "--card none --key-at 0 --shot 20" "--key-at 61 --shot 60"; do
    rm -rf "$tmp/small" && mkdir "$tmp/small"
    expect 1 "shot-00[26]0000.png: File too large" -- \
        bash -c 'ulimit -f 1; trap "" XFSZ; exec "$0" --headless $1 --out "$2"' "$oddball" "$shot" "$tmp/small"
    that "a failed shot ($shot) leaves no file" -- [ -z "$(ls -A "$tmp/small")" ]
done

# Shots after the end are named, one line each.
checks=$((checks + 1))
bounded 120 "$oddball" --headless --card none --key-at 0 --shot 50 --shot 60 --out "$tmp" 2>"$tmp/err"
got=$?
[ "$got" = 1 ] && [ "$(grep -c 'shot at [56]0 s.*was not taken: the show ended at 39\.' "$tmp/err")" = 2 ] &&
    [ "$(wc -l <"$tmp/err")" = 2 ] || { fail "missing shots -> exit $got:"; cat "$tmp/err"; }

# A WAV into a pipe: a streaming header, all of the sound, exit 0.
expect 0 "" -- bash -c 'set -o pipefail; "$0" --headless --card none --key-at 0 --wav /dev/stdout | cat >"$1"' \
    "$oddball" "$tmp/stream.wav"
that "a streamed WAV has sizes that read to its end" -- \
    [ "$(od -An -tx4 -j4 -N4 "$tmp/stream.wav" | tr -d ' ')" = ffffffff ]
that "a streamed WAV holds the whole silent show" -- [ "$(stat -c %s "$tmp/stream.wav")" -gt $((39 * 44100 * 4)) ]
# A reader that leaves early: the run says so and ends, its other files whole.
expect 1 "WAV file /dev/stdout: Broken pipe" -- bash -c \
    '"$0" --headless --card none --key-at 0 --wav /dev/stdout --trace "$1" | head -c 1000 >/dev/null; exit ${PIPESTATUS[0]}' \
    "$oddball" "$tmp/pipe.txt"
that "the trace of a run whose pipe closed ends on a whole line" -- ends_on_a_line "$tmp/pipe.txt"

# Shots asked for in any order are the same pictures.
mkdir "$tmp/in-order" "$tmp/reversed"
expect 0 "" -- "$oddball" --headless --card none --key-at 0 --shot 20 --shot 35 --out "$tmp/in-order"
expect 0 "" -- "$oddball" --headless --card none --key-at 0 --shot 35 --shot 20 --out "$tmp/reversed"
for shot in shot-0020000.png shot-0035000.png; do
    that "$shot is the same picture whatever the order of the --shot options" -- \
        cmp -s "$tmp/in-order/$shot" "$tmp/reversed/$shot"
done
that "the shots at 20 s and 35 s are two pictures" -- eval '! cmp -s "$tmp/in-order"/shot-00{20,35}000.png'

expect 0 "" -- "$oddball" --headless --card none --key-at 45 --trace "$tmp/t.txt"
that "a headless run with an output says nothing" -- [ ! -s "$tmp/err" ]
# With no output at all, one line says that nothing was written and what to ask for.
expect 0 "nothing was written.*--wav.*--shot.*--trace.*--video" -- "$oddball" --headless --card none --key-at 0 N
that "nothing written: one line" -- [ "$(wc -l <"$tmp/err")" = 1 ]
that "the headless trace has step 25 and the exit" -- \
    eval 'grep -q "step 25 fadeOutAndClear" "$tmp/t.txt" && tail -n 1 "$tmp/t.txt" | grep -q " exit 0$"'

# A stop signal ends a headless run cleanly with 128 + its number, its trace whole.
set -m
timeout -s KILL 60 "$oddball" --headless --card none --key-at 100000 --trace "$tmp/sig-t" 2>"$tmp/err" &
pid=$!
wait_for '[ -s "$tmp/sig-t" ]'
stop "$pid" TERM
set +m
that "headless run, SIGTERM: exit $got, wanted 143" -- [ "$got" = 143 ]
that "headless run, SIGTERM: the trace ends on a whole line" -- ends_on_a_line "$tmp/sig-t"

results
