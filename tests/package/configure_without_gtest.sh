#!/usr/bin/env bash
# A configure on a machine without the test libraries (GoogleTest, Google
# Benchmark) succeeds, says in one line that the tests are off, and sets up
# the program's build with nothing that needs them.
# usage: configure_without_gtest.sh SOURCE_DIR
set -u
source_dir="$1"
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
bounded 120 cmake -S "$source_dir" -B "$tmp/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$tmp/out" 2>&1 ||
    { fail "the configure without GoogleTest failed:"; tail -n 20 "$tmp/out"; }
notes=$(grep -ci "tests are off" "$tmp/out")
[ "$notes" = 1 ] || { fail "the configure says $notes times that the tests are off, not once:"; cat "$tmp/out"; }
! grep -q "CMake \(Error\|Warning\)" "$tmp/out" || { fail "the configure complains:"; cat "$tmp/out"; }
if [ -f "$tmp/build/build.ninja" ]; then
    grep -q "^build src/oddball:" "$tmp/build/build.ninja" || fail "the build has no oddball program"
    ! grep -qi "gtest\|benchmark" "$tmp/build/build.ninja" || fail "the build still names the test libraries"
    [ ! -f "$tmp/build/CTestTestfile.cmake" ] || fail "the build still defines tests"
fi
[ "$failures" = 0 ] && echo "configure without GoogleTest: the program only, one note"
[ "$failures" = 0 ]
