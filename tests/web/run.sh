#!/usr/bin/env bash
# Plays the web page in Chromium (also as a phone), Firefox and WebKit side by
# side, served and as one file from the disk, and checks that the run leaves
# nothing behind: npm and the tests run with a scratch HOME and temporary
# folder, both of which must be empty at the end (each browser's profile,
# cache, runtime folder and sound server live in a folder the test removes),
# and no sound server's or X server's files are left in /tmp.
#   tests/web/run.sh SITE_DIR PAGE_FILE PROGRAM [TEST_FILE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=$(realpath "${1:?the built site folder}")
page_file=$(realpath "${2:?the page as one file}")
program=$(realpath "${3:?the native program}")
shift 3
tests=("$@")
[ ${#tests[@]} -gt 0 ] || tests=("$here"/*.test.js)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/oddball-webtest-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/tmp"
# npm keeps the user's settings (its registry) but nothing of its own in HOME.
export npm_config_userconfig="${npm_config_userconfig:-$HOME/.npmrc}"
(cd "$here" && HOME="$scratch/home" TMPDIR="$scratch/tmp" npm ci --cache "$scratch/npm-cache" --no-audit --no-fund \
    --no-update-notifier --loglevel=error >/dev/null)

# Files of servers that name /tmp itself rather than TMPDIR.
touch "$scratch/start"
in_tmp() { find /tmp -maxdepth 1 \( -name 'pulse-*' -o -name '.X*-lock' \) -newer "$scratch/start" -print 2>/dev/null; }
# Each browser plays the show in real time, using a small part of a core
# (about 0.1 here): as many at once as there are cores.
jobs=$(nproc 2>/dev/null || echo 2)
status=0
HOME="$scratch/home" TMPDIR="$scratch/tmp" ODDBALL_SITE="$site" ODDBALL_PAGE_FILE="$page_file" ODDBALL_BIN="$program" \
    timeout 600 node --test --test-concurrency="$jobs" "${tests[@]}" || status=$?

left=$(find "$scratch/home" "$scratch/tmp" -mindepth 1 -maxdepth 2 | sed "s|^$scratch/||")
new=$(in_tmp)
if [ -n "$left" ] || [ -n "$new" ]; then
    echo "the page tests left files behind:" >&2
    printf '  %s\n' $left $new >&2
    status=1
fi
exit $status
