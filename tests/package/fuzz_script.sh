#!/usr/bin/env bash
# scripts/fuzz.sh builds its fuzz program with AddressSanitizer and
# UndefinedBehaviorSanitizer (the picture decoder's target finds an overrun
# only through the first) and says so. Usage: fuzz_script.sh SOURCE_DIR
set -u
source_dir=$1
for tool in clang clang++ nm; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool (scripts/deps.sh installs clang)"; exit 77; }
done
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# clang links a fuzzer only with libFuzzer's runtime, a package of its own.
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' >"$tmp/probe.cpp"
clang++ -fsanitize=fuzzer,address "$tmp/probe.cpp" -o "$tmp/probe" 2>"$tmp/probe.err" || {
    echo "skipped: clang cannot link a fuzzer: no libFuzzer runtime (scripts/deps.sh installs libclang-rt-dev):"
    head -n 3 "$tmp/probe.err"
    exit 77
}
FUZZ_BUILD="$tmp/build" JOBS=4 timeout -k 5 240 "$source_dir/scripts/fuzz.sh" rle 2 >"$tmp/out" 2>&1
code=$?
[ "$code" = 0 ] || { fail "fuzz.sh rle 2 exited $code:"; cat "$tmp/out"; }
program="$tmp/build/fuzz/rle_fuzz"
symbols=$(nm "$program" 2>/dev/null)
grep -q ' __asan_init$' <<<"$symbols" || fail "$program has no AddressSanitizer"
grep -q ' __ubsan_handle_' <<<"$symbols" || fail "$program has no UndefinedBehaviorSanitizer"
head -n 1 "$tmp/out" | grep -q "built with AddressSanitizer and UndefinedBehaviorSanitizer" ||
    fail "fuzz.sh does not say what its program was built with: $(head -n 1 "$tmp/out")"
grep -q '^stat::number_of_executed_units' "$tmp/out" || fail "the fuzzer did not run: $(cat "$tmp/out")"
[ "$failures" = 0 ] && echo "fuzz.sh: passed"
[ "$failures" = 0 ]
