#!/usr/bin/env bash
# Builds the show as a web page into build-web/site/ (index.html, oddball.js,
# oddball.wasm and the page's scripts) and says how to serve it; and the same
# page as one file that plays from the disk, build-web/oddball.html. Arguments go
# to cmake (the tests build with -DODDBALL_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages "${WEB_PACKAGES[@]}"
# Debian's emscripten runs its tools with node and finds their modules here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p build-web
log=build-web/build.log
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DODDBALL_WERROR=OFF "$@" >"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
cmake --build build-web -j"$JOBS" >>"$log" 2>&1 || { tail -n 60 "$log"; exit 1; }
# The size is that of the files' bytes (what a visitor downloads), not of the disk blocks they fill.
echo "The page is in build-web/site/ ($(find build-web/site -type f -printf '%s\n' | awk '{s += $1} END {printf "%.0f", s / 1024}') KiB). Serve it with"
echo "  python3 -m http.server -d build-web/site"
echo "and open http://localhost:8000/ (add ?silent for silent mode, ?autostart to start at once without sound)."
echo "The page as one file, to open from the disk or send: build-web/oddball.html ($(( $(stat -c %s build-web/oddball.html) / 1024 )) KiB)."
