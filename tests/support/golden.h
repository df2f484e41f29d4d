// Golden files for the show: text lines "KEY HASH WHAT", with a hash of what
// the show produced at that key (a frame, a stretch of sound). After a
// deliberate change, look at or listen to the new output and regenerate with
// ODDBALL_UPDATE_GOLDEN=1 set, never by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// FNV-1a, 64 bits, continued over each span in turn.
inline std::uint64_t fnv1a(std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::uint64_t h = 14695981039346656037ull;
    for (auto span : parts)
        for (std::uint8_t b : span) h = (h ^ b) * 1099511628211ull;
    return h;
}

inline std::string hashText(std::uint64_t h) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

inline bool updatingGolden() { return std::getenv("ODDBALL_UPDATE_GOLDEN") != nullptr; }

inline std::string goldenPath(const std::string& name) {
    return std::string(ODDBALL_SOURCE_DIR) + "/tests/show/" + name;
}

inline std::map<std::string, std::uint64_t> readGolden(const std::string& path) {
    std::map<std::string, std::uint64_t> golden;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key, hash;
        if (fields >> key >> hash) golden[key] = std::stoull(hash, nullptr, 16);
    }
    return golden;
}

struct GoldenEntry {
    std::string key;
    std::uint64_t hash;
    std::string what;
};

inline bool writeGolden(const std::string& path, const std::string& header, const std::vector<GoldenEntry>& entries) {
    std::ofstream out(path, std::ios::trunc);
    out << header;
    for (const GoldenEntry& e : entries) out << e.key << ' ' << hashText(e.hash) << ' ' << e.what << '\n';
    return out.good();
}

// Compares `entries` with the golden file, or rewrites it when updating.
// `advice` says how to look at a changed entry.
inline void checkGolden(const std::string& path, const std::string& header, const std::vector<GoldenEntry>& entries,
                        const std::string& advice) {
    if (updatingGolden()) {
        ASSERT_TRUE(writeGolden(path, header, entries)) << "cannot write " << path;
        return;
    }
    const auto golden = readGolden(path);
    for (const GoldenEntry& e : entries) {
        const auto expected = golden.find(e.key);
        ASSERT_NE(expected, golden.end()) << "no hash for " << e.key << " in " << path;
        EXPECT_EQ(hashText(e.hash), hashText(expected->second)) << e.what << " (" << e.key << "): " << advice;
    }
}

}  // namespace testing_support
