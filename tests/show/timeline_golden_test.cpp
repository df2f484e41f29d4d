// The title and credits as a viewer sees them: the whole show run headless
// and silent, with the frame shown at a dozen moments of the timeline checked
// against a hash of its indexed pixels and its colour table.
//
// The expected hashes are in timeline_golden.txt beside this file. After a
// deliberate change of what the show looks like, look at the new shots and
// regenerate the hashes:
//
//   ODDBALL_UPDATE_GOLDEN=1 BUILD/tests/test_show --gtest_filter='TimelineGolden.*'
//
// A frame that does not match is written as a PNG to $TMPDIR/oddball-golden
// (or /tmp/oddball-golden) for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "display/rle.h"
#include "host/app/cli.h"
#include "host/app/headless.h"
#include "host/outputs/png.h"
#include "host/outputs/shot_sink.h"
#include "host/present/colour.h"
#include "pc/time.h"
#include "support/bounded_run.h"
#include "support/golden.h"

namespace {

struct Moment {
    double seconds;
    const char* what;
};

// Times in silent mode, where the timeline's positions come 0.272 s apart.
constexpr Moment kMoments[] = {
    // clang-format off
    {1.3, "the first pair of eyes opening"},
    {2.9, "the level pair blinking"},
    {4.4, "the pairs closing"},
    {10.0, "RETRACE fading in"},
    {13.5, "PRESENTS fading in under it"},
    {19.0, "AN INTRO CALLED fading in"},
    {22.5, "ODDBALL fading in"},
    {26.2, "the eyes opening inside the O"},
    {27.5, "the eyes blinking inside the O"},
    {35.3, "CREDITS fading in"},
    {38.6, "the five credit lines"},
    {39.3, "the final fade"},
    // clang-format on
};

struct Captured {
    std::uint64_t hash = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> dac;
    std::vector<std::uint8_t> rgb;
    bool taken = false;
};

std::uint64_t frameHash(const pc::Frame& f) { return testing_support::fnv1a({f.pixels, f.dac}); }

std::string goldenPath() { return testing_support::goldenPath("timeline_golden.txt"); }

std::string secondsKey(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// Runs the show once for every test here; the frames are the same each run.
const std::vector<Captured>& shots() {
    static const std::vector<Captured> captured = [] {
        std::vector<Captured> c(std::size(kMoments));
        host::Config config;
        config.headless = true;
        config.commandTail = "n";
        config.keyAtSeconds = 41.0;
        const host::Report result = testing_support::runHeadlessBounded(config, {}, 51.0, [&](const pc::Frame& f) {
            for (std::size_t i = 0; i < c.size(); ++i) {
                if (c[i].taken || f.time < pc::secondsToTime(kMoments[i].seconds)) continue;
                c[i].taken = true;
                c[i].hash = frameHash(f);
                c[i].pixels.assign(f.pixels.begin(), f.pixels.end());
                c[i].dac.assign(f.dac.begin(), f.dac.end());
                c[i].rgb.resize(320 * 200 * 3);
                host::frameToRgb(f, c[i].rgb.data());
            }
        });
        EXPECT_EQ(result.exitCode, 0) << result.problems;
        return c;
    }();
    return captured;
}

TEST(TimelineGolden, FramesMatchTheirHashes) {
    const std::vector<Captured>& c = shots();
    if (testing_support::updatingGolden()) {
        std::vector<testing_support::GoldenEntry> entries;
        for (std::size_t i = 0; i < c.size(); ++i)
            entries.push_back({secondsKey(kMoments[i].seconds), c[i].hash, kMoments[i].what});
        ASSERT_TRUE(testing_support::writeGolden(
            goldenPath(),
            "# Hashes of the frames that timeline_golden_test.cpp checks: seconds, FNV-1a 64 of\n"
            "# the 64,000 indexed pixels and the 768 DAC bytes, what the frame shows.\n"
            "# Regenerate: ODDBALL_UPDATE_GOLDEN=1 test_show --gtest_filter='TimelineGolden.*'\n",
            entries))
            << "cannot write " << goldenPath();
        std::printf("wrote %s\n", goldenPath().c_str());
        return;
    }
    const auto golden = testing_support::readGolden(goldenPath());
    ASSERT_FALSE(golden.empty()) << "no hashes in " << goldenPath();
    const char* tmp = std::getenv("TMPDIR");
    const std::string dumpDir = std::string(tmp ? tmp : "/tmp") + "/oddball-golden";
    for (std::size_t i = 0; i < c.size(); ++i) {
        ASSERT_TRUE(c[i].taken) << kMoments[i].what << ": the show ended before " << kMoments[i].seconds << " s";
        const auto expected = golden.find(secondsKey(kMoments[i].seconds));
        ASSERT_NE(expected, golden.end()) << "no hash for " << kMoments[i].seconds << " s";
        if (c[i].hash == expected->second) continue;
        std::filesystem::create_directories(dumpDir);
        pc::Frame f;
        f.pixels = c[i].pixels;
        f.dac = c[i].dac;
        f.videoMode = 0x13;
        const std::string path = dumpDir + "/" + host::shotFileName(kMoments[i].seconds);
        host::writePng(path, f);
        ADD_FAILURE() << kMoments[i].what << " at " << kMoments[i].seconds << " s: hash "
                      << testing_support::hashText(c[i].hash) << ", expected "
                      << testing_support::hashText(expected->second) << "; the frame is in " << path;
    }
}

// Beyond the hashes, what the frames must show whatever the art: the
// credits page whole in its bands, the eyes inside the title's O, and the
// page going down in the final fade.
TEST(TimelineGolden, FramesShowThePagesWhereTheyBelong) {
    const std::vector<Captured>& c = shots();
    std::vector<std::uint8_t> credits(64000);
    display::decodeRle(assets::PackedPictureB, credits);
    const Captured& lines = c[10];
    for (int y : {23, 47, 61, 80, 81, 100, 119, 123, 142, 145, 164}) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(lines.pixels[y * 320 + x], credits[y * 320 + x]) << x << "," << y;
    }
    // Fully lit at the time of the credit lines: white is white.
    EXPECT_EQ(lines.dac[3 * 31], 63);

    const Captured& eyes = c[8];
    std::vector<std::uint8_t> sheet(assets::EyeSheet.begin(), assets::EyeSheet.end());
    bool isAFrame = false;
    for (int f = 0; f < 7 && !isAFrame; ++f) {
        bool same = true;
        for (int r = 0; r < 16 && same; ++r) {
            for (int x = 0; x < 24 && same; ++x) {
                same = eyes.pixels[(80 + r) * 320 + 12 + x] == sheet[(17 * f + r) * 74 + 25 + x];
            }
        }
        isAFrame = same;
    }
    EXPECT_TRUE(isAFrame) << "the block at (12, 80) is no eye frame of the left-high pair";

    // Part way down: dimmer than the lit page, not yet black.
    const Captured& fade = c[11];
    const std::uint8_t brightest = *std::max_element(fade.rgb.begin(), fade.rgb.end());
    EXPECT_LT(brightest, *std::max_element(lines.rgb.begin(), lines.rgb.end()));
    EXPECT_GT(brightest, 0);
}

}  // namespace
