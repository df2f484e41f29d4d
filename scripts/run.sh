#!/usr/bin/env bash
# Builds oddball and plays the show in a window (any key ends it once the
# credits are over). Options and words are passed on: scripts/run.sh --help.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}"
[ -x build/src/oddball ] || echo "oddball: building the program (the first time takes a minute or two), then starting the show" >&2
# The compiler's output is kept in a log and shown only when the build fails.
mkdir -p build
{ cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DODDBALL_TESTS=OFF -DODDBALL_BENCH=OFF &&
    cmake --build build -j"$JOBS" --target oddball; } >build/run-build.log 2>&1 ||
    { cat build/run-build.log >&2; echo "oddball: the build failed (log: build/run-build.log)" >&2; exit 1; }
exec build/src/oddball "$@"
