#!/usr/bin/env bash
# What --version says: the project's version, the commit of a git checkout
# ("commit unknown" when the sources are not one, or git is missing), and the libraries it runs with.
# usage: version.sh ODDBALL SOURCE_DIR VERSION BUILD_INFO [window|no-window]
# BUILD_INFO is the source file the build generated with the commit it saw;
# the program is checked against it, not against the checkout's HEAD now,
# which a commit or rebase since the build has moved.
set -u
oddball=$1 src=$2 version=$3 info=$4 build=${5:-window}
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# The commit a generated build info file holds.
recorded() { sed -n 's/.*kBuildCommit = "\(.*\)";/\1/p' "$1"; }

bounded 30 "$oddball" --version >"$tmp/out" || fail "--version exits with $?"
first=$(head -n 1 "$tmp/out")
built=$(recorded "$info")
if [ -n "$built" ]; then
    [ "$first" = "oddball $version (commit $built)" ] || fail "'$first' is not version $version at commit $built"
    # The commit is one of the checkout's own.
    [[ "$built" =~ ^[0-9a-f]{12}(-modified)?$ ]] && git -C "$src" cat-file -e "${built%-modified}^{commit}" 2>/dev/null ||
        fail "the build's commit '$built' is not a commit of $src"
else
    [ "$first" = "oddball $version (commit unknown)" ] || fail "'$first' is not version $version, commit unknown"
    # Only sources that are not the top of a git checkout build without a commit.
    top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null) && [ "$(realpath "$top")" = "$(realpath "$src")" ] &&
        fail "$src is a git checkout but the build recorded no commit"
fi

# The library versions are those of the installed runtime packages.
upstream() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null | sed 's/^[0-9]*://; s/[+-].*//'; }
if command -v dpkg-query >/dev/null; then
    png=$(upstream libpng16-16)
    [ -z "$png" ] || grep -qx "libpng $png" "$tmp/out" || fail "no line 'libpng $png' in: $(cat "$tmp/out")"
    sdl=$(upstream libsdl2-2.0-0)
    [ -z "$sdl" ] || [ "$build" = no-window ] || grep -qx "SDL $sdl" "$tmp/out" ||
        fail "no line 'SDL $sdl' in: $(cat "$tmp/out")"
fi

if [ "$build" = no-window ]; then
    # A build without the window says so, and has no module to miss.
    grep -qx "SDL not built in (no window)" "$tmp/out" || fail "a build without the window says: $(cat "$tmp/out")"
else
    # Without the window module --version still answers, and says why SDL is missing.
    mkdir "$tmp/alone"
    cp "$oddball" "$tmp/alone/oddball"
    bounded 30 "$tmp/alone/oddball" --version >"$tmp/alone.out" || fail "--version without the window module exits with $?"
    grep -q "^SDL not available: liboddball-window.so is not" "$tmp/alone.out" && grep -q "^libpng " "$tmp/alone.out" ||
        fail "without the window module --version says: $(cat "$tmp/alone.out")"
fi

# The build info of a checkout names its HEAD, marked when tracked files
# differ from it; a new commit rewrites it. Sources that are not a git
# checkout, or lie inside another one, build with no commit, and say so
# quietly.
info_of() { # DIR: writes $tmp/info.cpp for DIR; its commit in $got
    rm -f "$tmp/info.cpp"
    bounded 30 cmake -DOUT="$tmp/info.cpp" -DSOURCE_DIR="$1" -DVERSION=9.8.7 -P "$src/cmake/build_info.cmake" >"$tmp/log" 2>&1 ||
        { fail "build_info.cmake fails in $1:"; cat "$tmp/log"; }
    [ ! -s "$tmp/log" ] || { fail "build_info.cmake prints in $1:"; cat "$tmp/log"; }
    grep -q 'kBuildVersion = "9.8.7";' "$tmp/info.cpp" || fail "in $1 the build info is: $(cat "$tmp/info.cpp")"
    got=$(recorded "$tmp/info.cpp")
}
mkdir -p "$tmp/plain" "$tmp/repo/plain"
if command -v git >/dev/null; then
    repo=$tmp/repo
    g() { git -C "$repo" -c user.name=t -c user.email=t@t "$@"; }
    # expect WHAT SUFFIX: the build info names the repository's HEAD with SUFFIX
    expect() {
        local want
        info_of "$repo"
        want=$(g rev-parse --short=12 HEAD)$2
        [ "$got" = "$want" ] || fail "$1: the build info says commit '$got', not '$want'"
    }
    g init -q && echo a >"$repo/file" && g add file && g commit -q -m one
    expect "a clean checkout" ""
    echo b >"$repo/untracked"
    expect "an untracked file" ""
    echo b >"$repo/file"
    expect "a changed tracked file" -modified
    g commit -q -am two
    expect "a new commit" ""
fi
for dir in "$tmp/plain" "$tmp/repo/plain"; do
    info_of "$dir"
    [ -z "$got" ] || fail "in $dir the build info says commit '$got'"
done

echo "$failures failed"
[ "$failures" = 0 ]
