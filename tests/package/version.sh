#!/usr/bin/env bash
# What --version says: the project's version, the commit of a git checkout
# (and nothing when the sources are not one), and the libraries it runs with.
# usage: version.sh ODDBALL SOURCE_DIR VERSION
set -u
oddball=$1 src=$2 version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$oddball" --version >"$tmp/out" || fail "--version exits with $?"
first=$(head -n 1 "$tmp/out")
if head=$(git -C "$src" rev-parse --short=12 HEAD 2>/dev/null); then
    [[ "$first" == "oddball $version (commit $head)" || "$first" == "oddball $version (commit $head-modified)" ]] ||
        fail "'$first' is not version $version at commit $head"
else
    [ "$first" = "oddball $version" ] || fail "'$first' is not version $version"
fi

# The library versions are those of the installed runtime packages.
upstream() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null | sed 's/^[0-9]*://; s/[+-].*//'; }
if command -v dpkg-query >/dev/null; then
    png=$(upstream libpng16-16)
    [ -z "$png" ] || grep -qx "libpng $png" "$tmp/out" || fail "no line 'libpng $png' in: $(cat "$tmp/out")"
    sdl=$(upstream libsdl2-2.0-0)
    [ -z "$sdl" ] || grep -qx "SDL $sdl" "$tmp/out" || fail "no line 'SDL $sdl' in: $(cat "$tmp/out")"
fi

# Without the window module --version still answers, and says why SDL is missing.
mkdir "$tmp/alone"
cp "$oddball" "$tmp/alone/oddball"
"$tmp/alone/oddball" --version >"$tmp/alone.out" || fail "--version without the window module exits with $?"
grep -q "^SDL not available: liboddball-window.so is not" "$tmp/alone.out" && grep -q "^libpng " "$tmp/alone.out" ||
    fail "without the window module --version says: $(cat "$tmp/alone.out")"

# Sources that are not a git checkout, or lie inside another one, build with
# no commit, and say so quietly.
mkdir -p "$tmp/plain" "$tmp/repo/plain"
if command -v git >/dev/null; then
    git -C "$tmp/repo" init -q && git -C "$tmp/repo" -c user.name=t -c user.email=t@t commit -q --allow-empty -m x
fi
for dir in "$tmp/plain" "$tmp/repo/plain"; do
    rm -f "$tmp/info.cpp"
    cmake -DOUT="$tmp/info.cpp" -DSOURCE_DIR="$dir" -DVERSION=9.8.7 -P "$src/cmake/build_info.cmake" >"$tmp/log" 2>&1 ||
        { fail "build_info.cmake fails in $dir:"; cat "$tmp/log"; }
    grep -q 'kBuildCommit = "";' "$tmp/info.cpp" && grep -q 'kBuildVersion = "9.8.7";' "$tmp/info.cpp" ||
        fail "in $dir the build info is: $(cat "$tmp/info.cpp")"
    [ ! -s "$tmp/log" ] || { fail "build_info.cmake prints in $dir:"; cat "$tmp/log"; }
done

echo "$failures failed"
[ "$failures" = 0 ]
