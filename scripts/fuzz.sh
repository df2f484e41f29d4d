#!/usr/bin/env bash
# Builds the libFuzzer programs with clang and runs one target, seeded, on one
# core; with --coverage it then replays the corpus through a build with
# source coverage and prints the coverage of src/music (or of SOURCES).
#
#   scripts/fuzz.sh TARGET [SECONDS] [--coverage [SOURCES...]]
#   TARGET: module, ultrasnd, cli or rle; SECONDS: default 600
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh module|ultrasnd|cli|rle [SECONDS] [--coverage [SOURCES...]]}
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))
common=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DODDBALL_BENCH=OFF -DODDBALL_SDL=ON)
CC=clang CXX=clang++ cmake -S . -B build-fuzz "${common[@]}" -DODDBALL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"${JOBS:-8}" --target "${target}_fuzz" >/dev/null

corpus=build-fuzz/corpus/$target
mkdir -p "$corpus"
case $target in
module)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"${JOBS:-8}" --target module_seed_files >/dev/null
    cp build/fuzz/seeds/module/* "$corpus"/ ;;
ultrasnd | cli) cp fuzz/seeds/"$target"/* "$corpus"/ ;;
rle) cp assets/PackedPicture*.bin "$corpus"/ ;;
esac
build-fuzz/fuzz/"${target}"_fuzz -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 |
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|^#[0-9]+ +DONE|ERROR|==[0-9]+=='

[ "${1:-}" = --coverage ] || exit 0
shift
sources=("${@:-src/music}")
flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B build-cov "${common[@]}" -DODDBALL_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build build-cov -j"${JOBS:-8}" --target "${target}_replay" >/dev/null
LLVM_PROFILE_FILE=build-cov/$target.profraw build-cov/fuzz/"${target}"_replay "$corpus" >/dev/null
llvm-profdata merge -sparse build-cov/"$target".profraw -o build-cov/"$target".profdata
llvm-cov report build-cov/fuzz/"${target}"_replay -instr-profile=build-cov/"$target".profdata "${sources[@]}"
