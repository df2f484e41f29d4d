#!/usr/bin/env bash
# Builds oddball and plays the show in a window (any key ends it once the
# credits are over). Options and words are passed on: scripts/run.sh --help.
# The show runs in the folder it was started from, so relative paths such as
# --wav here.wav or --out shots mean what they mean there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
. "$root/scripts/deps.sh"
# The manual page's tools too: this build is the one the README installs.
need_packages "${BUILD_PACKAGES[@]}" "${MANUAL_PACKAGES[@]}"
[ -x "$build/src/oddball" ] || echo "oddball: building the program (the first time takes a minute or two), then starting the show" >&2
# The compiler's output is kept in a log and shown only when the build fails.
# A configured build is only built: cmake's build step configures again by
# itself when a CMakeLists.txt changed.
mkdir -p "$build"
{ if [ ! -f "$build/Makefile" ] && [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DODDBALL_TESTS=OFF -DODDBALL_BENCH=OFF
  fi &&
    cmake --build "$build" -j"$JOBS" --target oddball; } >"$build/run-build.log" 2>&1 ||
    { cat "$build/run-build.log" >&2; echo "oddball: the build failed (log: $build/run-build.log)" >&2; exit 1; }
exec "$build/src/oddball" "$@"
