// Runs a fuzz target without libFuzzer: over the files named, and over a
// fixed number of deterministic mutations of the first (byte changes, runs of
// one value, truncation), so that every test run tries a few thousand odd
// inputs under the sanitizers.
//
//   TARGET_replay FILE|DIR...             each file (each file of a folder) once
//   TARGET_replay --mutate N SEED [HOT]   N mutations of SEED; half of them in its first HOT bytes
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"

namespace {

std::vector<std::uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct XorShift {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    std::uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(next() % n) : 0; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--mutate") {
        const long count = std::strtol(argv[2], nullptr, 10);
        const std::vector<std::uint8_t> seed = readFile(argv[3]);
        const std::size_t hot = argc >= 5 ? std::strtoul(argv[4], nullptr, 10) : seed.size();
        XorShift rng;
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        for (long i = 0; i < count; ++i) {
            std::vector<std::uint8_t> input = seed;
            const std::size_t span = (i % 2 == 0 && hot > 0) ? std::min(hot, input.size()) : input.size();
            const int edits = 1 + static_cast<int>(rng.below(8));
            for (int e = 0; e < edits && !input.empty(); ++e) {
                const std::size_t at = rng.below(std::min(span, input.size()));
                switch (rng.below(4)) {
                case 0: input[at] = static_cast<std::uint8_t>(rng.next()); break;
                case 1: input[at] ^= static_cast<std::uint8_t>(1u << rng.below(8)); break;
                case 2: {
                    const std::size_t n = std::min<std::size_t>(1 + rng.below(300), input.size() - at);
                    std::fill_n(input.begin() + static_cast<std::ptrdiff_t>(at), n,
                                static_cast<std::uint8_t>(rng.next()));
                    break;
                }
                default: input.resize(at); break;
                }
            }
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
        std::printf("%ld passed, 0 failed\n", count + 1);
        return 0;
    }
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::filesystem::is_directory(argv[i])) {
            files.emplace_back(argv[i]);
            continue;
        }
        std::vector<std::string> inFolder;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
            if (entry.is_regular_file()) inFolder.push_back(entry.path().string());
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    for (const std::string& file : files) {
        const std::vector<std::uint8_t> input = readFile(file.c_str());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu passed, 0 failed\n", files.size());
    return 0;
}
