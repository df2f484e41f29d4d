#!/usr/bin/env bash
# scripts/run.sh on a first run says in one line what it is doing (and not
# what the compiler says), configures and builds, then hands the words on to
# the program; later runs only build (no configure) and start it without a
# word. It runs the program in the folder it was started from, so relative
# outputs land there. A stand-in cmake "configures" and "builds" a stand-in
# program, so the script's own steps are what is checked.
set -u
source_dir="$1"
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
mkdir -p "$tmp/tree/scripts" "$tmp/bin" "$tmp/elsewhere"
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/deps.sh" "$tmp/tree/scripts/"
cat >"$tmp/bin/cmake" <<STUB
#!/bin/sh
echo "\$*" >>"$tmp/cmake-calls"
if [ "\$1" = --build ]; then
    echo "warning: what a compiler may say" >&2
    mkdir -p "\$2/src"
    printf '#!/bin/sh\necho "the show in \$(pwd): \$*" >here.txt\necho "the show: \$*"\n' >"\$2/src/oddball"
    chmod +x "\$2/src/oddball"
else
    while [ "\$1" != -B ]; do shift; done
    mkdir -p "\$2" && touch "\$2/build.ninja"
fi
STUB
chmod +x "$tmp/bin/cmake"
for run in first again; do
    : >"$tmp/cmake-calls"
    (cd "$tmp/elsewhere" && PATH="$tmp/bin:$PATH" bounded 30 bash ../tree/scripts/run.sh --scale 2 n >"$tmp/out" 2>"$tmp/err")
    got=$?
    [ "$got" = 0 ] && [ "$(cat "$tmp/out")" = "the show: --scale 2 n" ] ||
        { fail "$run run -> exit $got, printed:"; cat "$tmp/out" "$tmp/err"; }
    [ "$(cat "$tmp/elsewhere/here.txt" 2>/dev/null)" = "the show in $tmp/elsewhere: --scale 2 n" ] ||
        fail "$run run: the program did not run in the folder run.sh was started from: $(cat "$tmp/elsewhere/here.txt" 2>&1)"
    [ ! -e "$tmp/tree/here.txt" ] || fail "$run run: the program wrote into the project folder"
    configures=$(grep -vc "^--build" "$tmp/cmake-calls")
    builds=$(grep -c "^--build $tmp/tree/build " "$tmp/cmake-calls")
    said=$(grep -c "building.*then starting the show" "$tmp/err")
    if [ "$run" = first ]; then
        [ "$said" = 1 ] && [ "$(wc -l <"$tmp/err")" = 1 ] ||
            { fail "the first run must say in one line that it builds, then starts the show:"; cat "$tmp/err"; }
        [ "$configures" = 1 ] && [ "$builds" = 1 ] || { fail "the first run must configure and build once:"; cat "$tmp/cmake-calls"; }
    else
        [ ! -s "$tmp/err" ] || { fail "a later run must start without a word:"; cat "$tmp/err"; }
        [ "$configures" = 0 ] && [ "$builds" = 1 ] ||
            { fail "a later run must only build, not configure again:"; cat "$tmp/cmake-calls"; }
    fi
done
[ "$failures" = 0 ] && echo "run.sh: first and later runs as promised"
[ "$failures" = 0 ]
