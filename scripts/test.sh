#!/usr/bin/env bash
# Builds oddball and runs every test: once in a normal build with warnings as
# errors, once with AddressSanitizer and UndefinedBehaviorSanitizer; then
# packs the first into a .deb and checks the package; then builds the web page
# and plays it in chromium, firefox and webkit.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${PACKAGE_TEST_PACKAGES[@]}" \
    "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}" $(npm_package)
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
for variant in plain sanitize; do
    dir=build-test-$variant
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DODDBALL_WERROR=ON)
    [ $variant = sanitize ] && flags+=(-DODDBALL_SANITIZE=ON -DODDBALL_BENCH=OFF)
    echo "== $variant build" >&2
    cmake -S . -B "$dir" "${flags[@]}" >/dev/null
    cmake --build "$dir" -j"$JOBS" >"$dir/build.log" 2>&1 || { tail -n 60 "$dir/build.log"; exit 1; }
    echo "== $variant tests" >&2
    ctest --test-dir "$dir" -j"$JOBS" --output-on-failure
done
echo "== Debian package" >&2
deb=$(bash scripts/package.sh build-test-plain)
bash tests/package/deb_test.sh "$deb" .
echo "== web page" >&2
bash scripts/web.sh -DODDBALL_WERROR=ON >/dev/null
bash tests/web/run.sh build-web/site build-web/oddball.html build-test-plain/src/oddball
