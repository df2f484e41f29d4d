#!/usr/bin/env bash
# The program's exit codes and its one-line messages, as a user meets them.
set -u
oddball="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
# No run here may go on for ever or fill the disk: each gets two minutes and
# 64 MiB per file it writes.
ulimit -f 65536
expect() {  # expect CODE PATTERN -- command...
    local code=$1 pattern=$2
    shift 3
    timeout 120 "$@" >"$tmp/out" 2>"$tmp/err"
    local got=$?
    [ "$got" = 124 ] && echo "stopped after 120 s: $*" >>"$tmp/err"
    [ "$got" = 153 ] && echo "stopped at the 64 MiB file size limit: $*" >>"$tmp/err"
    if [ "$got" != "$code" ] || { [ -n "$pattern" ] && ! grep -q -- "$pattern" "$tmp/err" "$tmp/out"; }; then
        echo "FAIL: $* -> exit $got (wanted $code, and '$pattern')"; cat "$tmp/err"; failures=$((failures + 1))
    elif [ "$code" != 0 ] && [ "$(wc -l <"$tmp/err")" != 1 ]; then
        echo "FAIL: $* printed more than one line:"; cat "$tmp/err"; failures=$((failures + 1))
    fi
}
expect 2 "unknown option '--bogus'.*--help" -- "$oddball" --bogus
expect 2 "needs a value.*--help" -- "$oddball" --headless --shot
expect 2 "seconds.*--help" -- "$oddball" --headless --key-at later
expect 2 "126.*--help" -- "$oddball" --headless "$(printf 'x%.0s' $(seq 127))"
expect 0 "Usage: oddball" -- "$oddball" --help
expect 0 "oddball [0-9]" -- "$oddball" --version
expect 1 "--headless" -- env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$oddball"
expect 1 "cannot write the trace" -- "$oddball" --headless --trace "$tmp/no/such/dir/t.txt"
expect 0 "" -- "$oddball" --headless --card none --key-at 45 --trace "$tmp/t.txt"
grep -q "step 25 fadeOutAndClear" "$tmp/t.txt" && tail -n 1 "$tmp/t.txt" | grep -q " exit 0$" ||
    { echo "FAIL: the headless trace lacks step 25 or the exit"; failures=$((failures + 1)); }
echo "$((9 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
