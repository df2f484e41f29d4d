#!/usr/bin/env bash
# Builds the libFuzzer programs with clang and runs one target, seeded, on one
# core; with --coverage it then replays the corpus through a build with
# source coverage and prints the coverage of src/music (or of SOURCES).
# The fuzz programs are built with AddressSanitizer and UndefinedBehaviorSanitizer,
# as the tests' replays are, so that an overrun or an overflow is a finding;
# the first line printed says which sanitizers the program was built with.
# FUZZ_BUILD names the build folder (default build-fuzz; the coverage build
# is FUZZ_BUILD-cov): the script never touches another build.
#
#   scripts/fuzz.sh TARGET [SECONDS] [--coverage [SOURCES...]]
#   TARGET: module, ultrasnd, cli or rle; SECONDS: default 600
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/fuzz.sh module|ultrasnd|cli|rle [SECONDS] [--coverage [SOURCES...]]"
case ${1:-} in
module | ultrasnd | cli | rle) ;;
*) echo "$usage" >&2; exit 2 ;;
esac
target=$1
seconds=${2:-600}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2; echo "$usage" >&2; exit 2; }
shift $(($# < 2 ? $# : 2))
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
common=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DODDBALL_BENCH=OFF -DODDBALL_SDL=ON)
fuzzbuild=${FUZZ_BUILD:-build-fuzz}
# The module target's seeds are made by a program of the tests, so this build has them on.
CC=clang CXX=clang++ cmake -S . -B "$fuzzbuild" "${common[@]}" -DODDBALL_FUZZ=ON -DODDBALL_SANITIZE=ON \
    -DODDBALL_TESTS=ON >/dev/null
cmake --build "$fuzzbuild" -j"${JOBS:-8}" --target "${target}_fuzz" >/dev/null
program=$fuzzbuild/fuzz/${target}_fuzz
# Said from the program itself, not from the options asked for.
symbols=$(nm "$program")
missing=()
grep -q ' __asan_init$' <<<"$symbols" || missing+=(AddressSanitizer)
grep -q ' __ubsan_handle_' <<<"$symbols" || missing+=(UndefinedBehaviorSanitizer)
[ ${#missing[@]} = 0 ] || { echo "fuzz.sh: $program was built without ${missing[*]}" >&2; exit 1; }
echo "fuzzing $target for $seconds s, built with AddressSanitizer and UndefinedBehaviorSanitizer"

corpus=$fuzzbuild/corpus/$target
mkdir -p "$corpus"
case $target in
module)
    cmake --build "$fuzzbuild" -j"${JOBS:-8}" --target module_seed_files >/dev/null
    cp "$fuzzbuild"/fuzz/seeds/module/* "$corpus"/ ;;
ultrasnd | cli) cp fuzz/seeds/"$target"/* "$corpus"/ ;;
rle) cp assets/PackedPicture*.bin "$corpus"/ ;;
esac
"$program" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 |
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|^#[0-9]+ +DONE|ERROR|==[0-9]+=='

[ "${1:-}" = --coverage ] || exit 0
shift
sources=("${@:-src/music}")
flags="-fprofile-instr-generate -fcoverage-mapping"
cov=$fuzzbuild-cov
CC=clang CXX=clang++ cmake -S . -B "$cov" "${common[@]}" -DODDBALL_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$cov" -j"${JOBS:-8}" --target "${target}_replay" >/dev/null
LLVM_PROFILE_FILE=$cov/$target.profraw "$cov"/fuzz/"${target}"_replay "$corpus" >/dev/null
llvm-profdata merge -sparse "$cov/$target".profraw -o "$cov/$target".profdata
llvm-cov report "$cov"/fuzz/"${target}"_replay -instr-profile="$cov/$target".profdata "${sources[@]}"
