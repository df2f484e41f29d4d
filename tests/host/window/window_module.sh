#!/usr/bin/env bash
# SDL sits behind the window module: the program does not link it, a headless
# run never maps it (--version loads it to ask its version), a window run
# loads it from beside the program or from ../lib/oddball, and without the
# module a window run exits 1 with one line.
# usage: window_module.sh ODDBALL MODULE
set -u
oddball=$1 module=$2
. "$(dirname "${BASH_SOURCE[0]}")/../../support/checks.sh"
loads_sdl() { LD_DEBUG=files bounded 60 "$@" 2>&1 >/dev/null | grep -q 'file=libSDL2'; }

readelf -d "$oddball" | grep -q 'NEEDED.*SDL' && fail "the program itself needs SDL"
readelf -d "$module" | grep -q 'NEEDED.*libSDL2' || fail "the module does not need SDL"
# The module takes nothing of the program's C++: the program finds its one C
# entry, and everything else it needs is its own.
imports=$(nm -D --undefined-only -C "$module" | grep -E 'host::|pc::')
[ -z "$imports" ] || fail "the module imports the program's code: $imports"
nm -D --defined-only "$module" | grep -q ' T oddball_open_window$' || fail "the module has no oddball_open_window"
loads_sdl "$oddball" --help && fail "--help loads SDL"
loads_sdl "$oddball" --version || fail "--version does not ask the SDL that the window loads"
loads_sdl "$oddball" --headless --key-at 0 N --trace "$tmp/t.txt" && fail "a headless run loads SDL"
grep -q " exit 0$" "$tmp/t.txt" || fail "the headless run did not end"
# A window with no display: the module and SDL load, then SDL finds no X server.
nowindow=(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11)
loads_sdl "${nowindow[@]}" "$oddball" || fail "a window run does not load SDL"

# Installed: bin/oddball and lib/oddball/liboddball-window.so.
mkdir -p "$tmp/bin" "$tmp/lib/oddball" "$tmp/alone/bin"
cp "$oddball" "$tmp/bin/oddball" && cp "$module" "$tmp/lib/oddball/"
bounded 60 "${nowindow[@]}" "$tmp/bin/oddball" 2>"$tmp/err"
code=$?
{ [ "$code" = 1 ] && grep -q "x11" "$tmp/err"; } || fail "installed: exit $code, $(cat "$tmp/err")"

# No module: one line, exit 1, pointing to --headless.
cp "$oddball" "$tmp/alone/bin/oddball"
SDL_VIDEODRIVER=dummy bounded 20 "$tmp/alone/bin/oddball" >"$tmp/out" 2>"$tmp/err"
code=$?
{ [ "$code" = 1 ] && [ "$(wc -l <"$tmp/err")" = 1 ] && grep -q "liboddball-window.so.*--headless" "$tmp/err"; } ||
    fail "without the module: exit $code, $(cat "$tmp/err")"
# A module that cannot load (here: not a shared object) says why, in one line.
echo "not a library" >"$tmp/alone/bin/liboddball-window.so"
SDL_VIDEODRIVER=dummy bounded 20 "$tmp/alone/bin/oddball" >"$tmp/out" 2>"$tmp/err"
code=$?
{ [ "$code" = 1 ] && [ "$(wc -l <"$tmp/err")" = 1 ] && grep -q "liboddball-window.so" "$tmp/err"; } ||
    fail "with a broken module: exit $code, $(cat "$tmp/err")"

echo "$failures failed"
[ "$failures" = 0 ]
