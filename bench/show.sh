#!/usr/bin/env bash
# The whole show as a process, pinned to one core: 1,000 virtual seconds
# headless with the song written to a WAV file, and the same silent (N) with
# its trace (a headless run that writes nothing would say so on every run).
# Prints the median wall time of RUNS runs of each and the ratio to real time.
#
#   bench/show.sh [BUILD_DIR] [CORE] [RUNS]     (defaults: build, 2, 5)
#
# The WAV goes to a RAM-backed directory when there is one, so the disk's
# speed is not measured. Set ODDBALL=path to measure another binary.
set -euo pipefail
build=${1:-build}
core=${2:-2}
runs=${3:-5}
oddball=${ODDBALL:-$build/src/oddball}
seconds=1000
[ -x "$oddball" ] || { echo "show.sh: no program at $oddball (build it first)" >&2; exit 1; }
tmp=$(mktemp -d "${XDG_RUNTIME_DIR:-/dev/shm}/oddball-bench.XXXXXX" 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Wall seconds of one run of the command given.
wall() {
    local start end
    start=$(date +%s.%N)
    taskset -c "$core" "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME VIRTUAL_SECONDS COMMAND...: the median and, for a show, its ratio to real time.
measure() {
    local name=$1 virtual=$2
    shift 2
    local times=()
    for ((i = 0; i < runs; ++i)); do times+=("$(wall "$@")"); done
    printf '%s\n' "${times[@]}" | median |
        awk -v n="$name" -v v="$virtual" '{ printf "%-28s %8.3f s", n, $1; if (v > 0) printf "  %7.0fx real time", v / $1; print "" }'
}

measure "song, writing its WAV" "$seconds" "$oddball" --headless --key-at "$seconds" --wav "$tmp/song.wav"
measure "silent (N), its trace" "$seconds" "$oddball" --headless --key-at "$seconds" --trace "$tmp/silent.trace" N
measure "--version (process start)" 0 "$oddball" --version
