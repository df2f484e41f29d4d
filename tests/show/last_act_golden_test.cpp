// The last act as a viewer sees it, run headless and silent: the frame at a
// handful of moments checked against a hash of its pixels and colour table.
// Expected hashes: last_act_golden.txt; after a deliberate change look at
// the shots (oddball --headless N --key-at 130 --shot ...) and regenerate:
//
//   ODDBALL_UPDATE_GOLDEN=1 BUILD/tests/test_show --gtest_filter='LastActGolden.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host/app/cli.h"
#include "host/app/headless.h"
#include "support/bounded_run.h"
#include "support/golden.h"

namespace {

struct Moment {
    double seconds;
    const char* what;
};

constexpr Moment kMoments[] = {
    // clang-format off
    {40.5, "the spread pose"},
    {43.0, "the first panel"},
    {47.0, "the third panel during the first burst"},
    {52.0, "blinker 1 alone"},
    {60.0, "all blinkers, the blocks, the machine moving"},
    {70.0, "walking down"},
    {85.0, "the burst at the bottom"},
    {100.0, "walking back up, the beam on"},
    {120.0, "the second pass"},
    // clang-format on
};

const std::string kFile = "last_act_golden.txt";

TEST(LastActGolden, FramesMatchTheirHashes) {
    std::vector<std::uint64_t> hashes(std::size(kMoments), 0);
    std::vector<bool> taken(std::size(kMoments), false);
    host::Config config;
    config.headless = true;
    config.commandTail = "N";
    config.keyAtSeconds = 121.0;
    const host::Report r = testing_support::runHeadlessBounded(config, {}, 131.0, [&](const pc::Frame& f) {
        for (std::size_t i = 0; i < hashes.size(); ++i) {
            if (taken[i] || f.time < pc::secondsToTime(kMoments[i].seconds)) continue;
            taken[i] = true;
            hashes[i] = testing_support::fnv1a({f.pixels, f.dac});
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.problems;
    std::vector<testing_support::GoldenEntry> entries;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "%.3f", kMoments[i].seconds);
        ASSERT_TRUE(taken[i]) << kMoments[i].what;
        entries.push_back({key, hashes[i], kMoments[i].what});
    }
    testing_support::checkGolden(
        testing_support::goldenPath(kFile),
        "# Frames of the last act (silent mode) that last_act_golden_test.cpp checks: seconds,\n"
        "# FNV-1a 64 of the 64,000 indexed pixels and the 768 DAC bytes, what the frame shows.\n",
        entries, "look with oddball --headless N --key-at 130 --shot SECONDS");
}

}  // namespace
