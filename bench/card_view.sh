#!/usr/bin/env bash
# What the view beside the picture costs in the window: bench/window.sh
# without and with --inspect, side by side (both at once, each under its own
# Xvfb, so that the machine's load falls on both alike), and the ratio of
# their CPU over the same 30 s of the last act. With a SITE, the page the
# same: bench/page.js without and with ?inspect, side by side (each its own
# Chromium, its window and their sound servers), and the ratio of the pages.
#
#   bench/card_view.sh [ODDBALL [SITE]]   (default: build/src/oddball; SITE e.g. build-web/site)
set -euo pipefail
oddball=${1:-build/src/oddball}
dir=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# side_by_side NAME FIGURE VIEW COMMAND...: COMMAND and COMMAND -- VIEW at
# once, their reports, and the ratio of the CPU share the line FIGURE (a sed
# pattern, its figure in \1) gives in each.
side_by_side() {
    local name=$1 figure=$2 view=$3
    shift 3
    "$@" >"$tmp/$name-plain" 2>&1 &
    local plain=$!
    "$@" -- "$view" >"$tmp/$name-view" 2>&1 &
    local viewed=$!
    wait "$plain" && wait "$viewed" || { cat "$tmp/$name-plain" "$tmp/$name-view"; exit 1; }
    echo "the $name without the view:"
    sed 's/^/  /' "$tmp/$name-plain"
    echo "the $name with the view:"
    sed 's/^/  /' "$tmp/$name-view"
    awk -v a="$(sed -n "s/$figure/\1/p" "$tmp/$name-plain")" -v b="$(sed -n "s/$figure/\1/p" "$tmp/$name-view")" \
        -v name="$name" 'BEGIN { printf "the view costs %.2f times the %s without it\n", b / a, name }'
}
side_by_side window '^cpu: \([0-9.]*\)%.*' --inspect "$dir/window.sh" "$oddball"
[ $# -ge 2 ] || exit 0
side_by_side page '^  page: *\([0-9.]*\)%.*' inspect node "$dir/page.js" "$2" "$oddball"
