#!/usr/bin/env bash
# scripts/run.sh on a first run says in one line what it is doing (and not
# what the compiler says), then hands the words on to the program; later runs
# start it without a word. A stand-in cmake
# "builds" a stand-in program, so the script's own steps are what is checked.
set -u
source_dir="$1"
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
mkdir -p "$tmp/tree/scripts" "$tmp/bin"
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/deps.sh" "$tmp/tree/scripts/"
cat >"$tmp/bin/cmake" <<'STUB'
#!/bin/sh
[ "$1" = --build ] || exit 0
echo "warning: what a compiler may say" >&2
mkdir -p build/src && printf '#!/bin/sh\necho "the show: $*"\n' >build/src/oddball && chmod +x build/src/oddball
STUB
chmod +x "$tmp/bin/cmake"
for run in first again; do
    PATH="$tmp/bin:$PATH" bounded 30 bash "$tmp/tree/scripts/run.sh" --scale 2 n >"$tmp/out" 2>"$tmp/err"
    got=$?
    if [ "$got" != 0 ] || [ "$(cat "$tmp/out")" != "the show: --scale 2 n" ]; then
        echo "FAIL: $run run -> exit $got, printed:"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1))
    fi
    said=$(grep -c "building.*then starting the show" "$tmp/err")
    if [ "$run" = first ] && { [ "$said" != 1 ] || [ "$(wc -l <"$tmp/err")" != 1 ]; }; then
        echo "FAIL: the first run must say in one line that it builds, then starts the show:"; cat "$tmp/err"
        failures=$((failures + 1))
    elif [ "$run" = again ] && [ -s "$tmp/err" ]; then
        echo "FAIL: a later run must start without a word:"; cat "$tmp/err"; failures=$((failures + 1))
    fi
done
[ "$failures" = 0 ] && echo "run.sh: first and later runs as promised"
[ "$failures" = 0 ]
