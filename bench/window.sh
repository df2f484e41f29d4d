#!/usr/bin/env bash
# What the window costs while the show plays: CPU and memory of the whole
# process over 30 s of the last act, and the spread of its present intervals.
#
#   bench/window.sh [OD DBALL] [-- EXTRA OPTIONS]   (default: build/src/oddball)
#
# Runs the window under Xvfb (Mesa's software renderer when the window asks
# for OpenGL) with SDL's dummy audio driver at --scale 3 (960x720). The last
# act begins 26.2 s into the show; the process is measured from 30 s to 60 s
# of real time, from /proc (utime + stime, VmRSS, VmHWM). ODDBALL_PRESENT_LOG
# makes the window log the real time of every present; Xvfb has no vertical
# blank, so the intervals show the window's own refresh slots (60 Hz, the
# rate Xvfb reports) and how evenly it keeps them. ODDBALL_BENCH_SCREEN=WxH
# sets Xvfb's screen (default 1280x1024), e.g. 1920x1080 with -- --fullscreen.
set -euo pipefail
oddball=${1:-build/src/oddball}
shift || true
[ "${1:-}" = "--" ] && shift
extra=("$@")
tmp=$(mktemp -d)
xvfb=
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${ODDBALL_BENCH_SCREEN:-1280x1024}x24" -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
display=":$(cat "$tmp/display")"

DISPLAY=$display SDL_AUDIODRIVER=dummy ODDBALL_PRESENT_LOG="$tmp/presents" \
    "$oddball" --scale 3 --key-at 62 "${extra[@]}" 2>"$tmp/stderr" &
pid=$!
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
sleep 30
t0=$(date +%s.%N); c0=$(ticks)
sleep 30
t1=$(date +%s.%N); c1=$(ticks)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
wait "$pid" || { echo "oddball failed:"; cat "$tmp/stderr"; exit 1; }

hz=$(getconf CLK_TCK)
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v rss="$rss" -v hwm="$hwm" 'BEGIN {
    printf "cpu: %.1f%% of one core over %.1f s of the last act\n", 100 * (c1 - c0) / hz / (t1 - t0), t1 - t0
    printf "memory: %.1f MB resident (peak %.1f MB)\n", rss / 1024, hwm / 1024
}'
# Present intervals within the same 30 s (the log holds real seconds since boot,
# as SDL counts them; measured from the first present on).
awk -v period="$(awk 'BEGIN{print 1/60}')" '
    NR == 1 { first = $1 }
    $1 - first >= 30 && $1 - first < 60 {
        if (have) { d = $1 - last; n++; sum += d; sq += d * d
                    k = int(d / period + 0.5); slots[k]++
                    dev = d - k * period; if (dev < 0) dev = -dev; if (dev > maxdev) maxdev = dev; devsum += dev }
        last = $1; have = 1 }
    END {
        if (n == 0) { print "presents: none logged"; exit }
        mean = sum / n; sd = sqrt(sq / n - mean * mean)
        printf "presents: %d in 30 s, interval mean %.2f ms, sd %.2f ms\n", n + 1, mean * 1000, sd * 1000
        printf "  off the 60 Hz grid: mean %.3f ms, max %.3f ms; intervals in refreshes:", devsum / n * 1000, maxdev * 1000
        for (k = 0; k <= 8; k++) if (slots[k]) printf " %dx%d", slots[k], k
        printf "\n"
    }' "$tmp/presents"
