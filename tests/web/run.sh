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
# run_tests NAME TEST_FILE...: node's own report on stdout; a line for each
# failed test in $scratch/NAME.failures ("lockup" or "fail", and its name), and
# each test file that Firefox's lockup broke in $scratch/NAME.lockups/.
run_tests() {
    local name=$1
    shift
    mkdir "$scratch/$name.lockups"
    HOME="$scratch/home" TMPDIR="$scratch/tmp" ODDBALL_SITE="$site" ODDBALL_PAGE_FILE="$page_file" ODDBALL_BIN="$program" \
        ODDBALL_LOCKUPS="$scratch/$name.lockups" timeout 600 node --test --test-concurrency="$jobs" \
        --test-reporter=tap --test-reporter-destination=stdout \
        --test-reporter="$here/lockups.js" --test-reporter-destination="$scratch/$name.failures" "$@"
}
status=0
run_tests first "${tests[@]}" || status=$?
# Firefox sometimes deadlocks inside itself as a page's sound starts (the
# driver fails the call it was in with "Firefox stopped answering"). If every
# failure of a run was that, the files it broke are run again, at most four times,
# and the last run decides. A failed check is never run again.
previous=first
for again in again1 again2 again3 again4; do
    [ $status -ne 0 ] && [ -s "$scratch/$previous.failures" ] && ! cut -f1 "$scratch/$previous.failures" | grep -qvx lockup ||
        break
    mapfile -t files < <(find "$scratch/$previous.lockups" -type f -exec cat {} + | sort -u)
    [ ${#files[@]} -gt 0 ] || break
    echo "# Firefox stopped answering (every content process idle: its own deadlock as the sound starts)," \
        "and nothing else failed: running again ${files[*]}" >&2
    status=0
    run_tests "$again" "${files[@]}" || status=$?
    echo "# the run again of ${files[*]}: $([ $status -eq 0 ] && echo passed || echo failed)" >&2
    previous=$again
done

left=$(find "$scratch/home" "$scratch/tmp" -mindepth 1 -maxdepth 2 | sed "s|^$scratch/||")
new=$(in_tmp)
if [ -n "$left" ] || [ -n "$new" ]; then
    echo "the page tests left files behind:" >&2
    printf '  %s\n' $left $new >&2
    status=1
fi
exit $status
