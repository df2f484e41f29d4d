#!/usr/bin/env bash
# What the view beside the picture costs in the window: bench/window.sh
# without and with --inspect, side by side (both at once, each under its own
# Xvfb, so that the machine's load falls on both alike), and the ratio of
# their CPU over the same 30 s of the last act. With a SITE, the page the
# same: bench/page.js without and with ?inspect, side by side (each its own
# Chromium, its window and their sound servers), and the ratio of the pages.
#
#   bench/inspect.sh [ODDBALL [SITE]]   (default: build/src/oddball; SITE e.g. build-web/site)
set -euo pipefail
oddball=${1:-build/src/oddball}
dir=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$dir/window.sh" "$oddball" >"$tmp/plain" 2>&1 &
plain=$!
"$dir/window.sh" "$oddball" -- --inspect >"$tmp/view" 2>&1 &
view=$!
wait "$plain" && wait "$view" || { cat "$tmp/plain" "$tmp/view"; exit 1; }
echo "without the view:"
sed 's/^/  /' "$tmp/plain"
echo "with the view:"
sed 's/^/  /' "$tmp/view"
cpu() { sed -n 's/^cpu: \([0-9.]*\)%.*/\1/p' "$1"; }
awk -v a="$(cpu "$tmp/plain")" -v b="$(cpu "$tmp/view")" 'BEGIN { printf "the view costs %.2f times the window without it\n", b / a }'
[ $# -ge 2 ] || exit 0
site=$2
node "$dir/page.js" "$site" "$oddball" >"$tmp/page-plain" 2>&1 &
plain=$!
node "$dir/page.js" "$site" "$oddball" -- inspect >"$tmp/page-view" 2>&1 &
view=$!
wait "$plain" && wait "$view" || { cat "$tmp/page-plain" "$tmp/page-view"; exit 1; }
echo "the page without the view:"
sed 's/^/  /' "$tmp/page-plain"
echo "the page with the view:"
sed 's/^/  /' "$tmp/page-view"
pagecpu() { sed -n 's/^  page: *\([0-9.]*\)%.*/\1/p' "$1"; }
awk -v a="$(pagecpu "$tmp/page-plain")" -v b="$(pagecpu "$tmp/page-view")" \
    'BEGIN { printf "the view costs %.2f times the page without it\n", b / a }'
