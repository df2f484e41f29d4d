#!/usr/bin/env bash
# Builds oddball and runs every test: once in a normal build with warnings as
# errors, once with AddressSanitizer and UndefinedBehaviorSanitizer; then
# packs the first into a .deb and checks the package; then builds the web page
# and plays it in chromium, firefox and webkit. The last line says whether
# everything passed, or which stage failed.
set -euo pipefail
cd "$(dirname "$0")/.."
stage="installing the packages"
trap 'code=$?; if [ $code = 0 ]; then echo "oddball tests: passed" >&2; else echo "oddball tests: FAILED in $stage (exit $code)" >&2; fi' EXIT
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${PACKAGE_TEST_PACKAGES[@]}" \
    "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}" $(npm_package)
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
for variant in plain sanitize; do
    dir=build-test-$variant
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DODDBALL_WERROR=ON)
    [ $variant = sanitize ] && flags+=(-DODDBALL_SANITIZE=ON -DODDBALL_BENCH=OFF)
    stage="the $variant build"
    echo "== $variant build" >&2
    cmake -S . -B "$dir" "${flags[@]}" >/dev/null
    cmake --build "$dir" -j"$JOBS" >"$dir/build.log" 2>&1 || { tail -n 60 "$dir/build.log"; exit 1; }
    stage="the $variant tests"
    echo "== $variant tests" >&2
    ctest --test-dir "$dir" -j"$JOBS" --output-on-failure
done
stage="the Debian package"
echo "== Debian package" >&2
deb=$(bash scripts/package.sh build-test-plain)
bash tests/package/deb_test.sh "$deb" .
stage="the web page's build"
echo "== web page" >&2
bash scripts/web.sh -DODDBALL_WERROR=ON >/dev/null
stage="the web page's tests"
bash tests/web/run.sh build-web/site build-web/oddball.html build-test-plain/src/oddball
