#!/usr/bin/env bash
# Builds oddball's Debian package, oddball_VERSION_ARCH.deb, in build-package/
# (or in the build folder given as the first argument), and prints its path.
# Install it with: sudo apt-get install ./build-package/oddball_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
dir=${1:-build-package}
flags=()
[ -f "$dir/CMakeCache.txt" ] || flags=(-DCMAKE_BUILD_TYPE=Release -DODDBALL_TESTS=OFF -DODDBALL_BENCH=OFF)
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$JOBS" >"$dir/package-build.log" 2>&1 || { tail -n 60 "$dir/package-build.log"; exit 1; }
rm -f "$dir"/oddball_*.deb
(cd "$dir" && cpack -G DEB >package.log 2>&1) || { cat "$dir/package.log"; exit 1; }
ls "$dir"/oddball_*.deb
