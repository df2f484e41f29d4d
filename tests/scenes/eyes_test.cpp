#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scene_fixture.h"

namespace {

using scene_test::SceneFixture;
using Sequence = std::vector<std::pair<int, int>>;  // (frame, retraces shown)

constexpr std::uint16_t kColumns[] = {0, 25, 50};
constexpr std::uint8_t kSeparator = 0xFF;

// A sheet whose every frame byte says which frame, column, row and pixel it
// is, with FFh in every separator byte, so that a frame on the screen can be
// named exactly and a separator byte on it seen.
std::vector<std::uint8_t> markedSheet() {
    std::vector<std::uint8_t> sheet(74 * 118, kSeparator);
    for (int f = 0; f < 7; ++f) {
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 16; ++r) {
                for (int x = 0; x < 24; ++x) {
                    sheet[(17 * f + r) * 74 + 25 * c + x] =
                        static_cast<std::uint8_t>((f * 131 + c * 71 + r * 17 + x * 5) % 250);
                }
            }
        }
    }
    return sheet;
}

struct EyeFixture : SceneFixture {
    std::vector<std::uint8_t> sheet = markedSheet();
    EyeFixture() { data.eyeSheet = sheet.data(); }

    // Which frame of the column the block at `offset` of a shown picture is,
    // or -1 when it is none of them.
    int frameAt(const std::vector<std::uint8_t>& pixels, std::uint16_t column, std::uint16_t offset) const {
        for (int f = 0; f < 7; ++f) {
            bool same = true;
            for (int r = 0; r < 16 && same; ++r) {
                for (int x = 0; x < 24 && same; ++x) {
                    same = pixels[offset + 320 * r + x] == sheet[(17 * f + r) * 74 + column + x];
                }
            }
            if (same) return f;
        }
        return -1;
    }

    // The frames shown at the retraces during the call, with how long each stayed.
    Sequence sequenceOf(std::uint16_t column, std::uint16_t offset, const std::function<void()>& scene) {
        host.frames.clear();
        scene();
        Sequence seq;
        for (const auto& shown : host.frames) {
            const int f = frameAt(shown.pixels, column, offset);
            if (!seq.empty() && seq.back().first == f)
                ++seq.back().second;
            else
                seq.emplace_back(f, 1);
        }
        return seq;
    }
};

Sequence each(std::vector<int> frames, int retraces) {
    Sequence seq;
    for (int f : frames) seq.emplace_back(f, retraces);
    return seq;
}

TEST(Eyes, EachRoutineShowsItsFramesInOrderForItsRetraces) {
    using Routine = void (*)(display::Display&, const scenes::SceneData&, std::uint16_t, std::uint16_t);
    struct Case {
        const char* name;
        Routine routine;
        Sequence expected;
    };
    const Case cases[] = {
        // clang-format off
        {"openEyes", scenes::openEyes, each({5, 4, 3, 2, 1, 0}, 6)},
        {"closeEyes", scenes::closeEyes, each({0, 1, 2, 3, 4, 5, 6}, 6)},
        {"blinkEyes", scenes::blinkEyes, each({0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0}, 3)},
        // clang-format on
    };
    for (const Case& c : cases) {
        for (std::uint16_t column : kColumns) {
            EyeFixture t;
            const std::uint16_t offset = 80 * 320 + 12;
            const Sequence seq = t.sequenceOf(column, offset, [&] { c.routine(t.display, t.data, column, offset); });
            EXPECT_EQ(seq, c.expected) << c.name << " column " << column;
            // It returns at the start of the retrace after its last wait: the
            // last frame is on the screen then, and stays.
            EXPECT_EQ(t.frameAt(std::vector<std::uint8_t>(t.screen(), t.screen() + 64000), column, offset),
                      c.expected.back().first)
                << c.name;
        }
    }
}

TEST(Eyes, TheFirstFrameIsDrawnAtOnceAndACallRepeatsInFull) {
    EyeFixture t;
    const std::uint16_t offset = 10 * 320 + 160;
    // Drawn before the first wait: the first retrace already shows frame 5.
    const Sequence first = t.sequenceOf(25, offset, [&] { scenes::openEyes(t.display, t.data, 25, offset); });
    const Sequence again = t.sequenceOf(25, offset, [&] { scenes::openEyes(t.display, t.data, 25, offset); });
    EXPECT_EQ(first, each({5, 4, 3, 2, 1, 0}, 6));
    EXPECT_EQ(again, first);
}

// The block replaces exactly its 24x16 pixels; nothing of the sheet's
// separators and nothing outside the block changes, for any column (column
// 50 copies up to the last byte of a sheet row).
TEST(Eyes, OnlyTheBlockChangesAndNoSeparatorReachesTheScreen) {
    for (std::uint16_t column : kColumns) {
        EyeFixture t;
        std::fill(t.screen(), t.screen() + 65536, std::uint8_t{0x11});
        const std::uint16_t offset = 150 * 320 + 200;
        scenes::openEyes(t.display, t.data, column, offset);
        scenes::blinkEyes(t.display, t.data, column, offset);
        scenes::closeEyes(t.display, t.data, column, offset);
        for (const auto& shown : t.host.frames) {
            for (std::size_t i = 0; i < 64000; ++i) {
                const int y = int(i / 320), x = int(i % 320);
                const bool inBlock = y >= 150 && y < 166 && x >= 200 && x < 224;
                if (inBlock)
                    ASSERT_NE(shown.pixels[i], kSeparator) << "column " << column << " at " << x << "," << y;
                else
                    ASSERT_EQ(shown.pixels[i], 0x11) << "column " << column << " at " << x << "," << y;
            }
        }
    }
}

TEST(Eyes, CloseEyesLeavesABlackBlockWhateverWasThere) {
    for (std::uint16_t column : kColumns) {
        SceneFixture t;  // the carried eye sheet
        std::fill(t.screen(), t.screen() + 64000, std::uint8_t{31});
        const std::uint16_t offset = 80 * 320 + 80;
        scenes::openEyes(t.display, t.data, column, offset);
        EXPECT_EQ(t.retracesDuring([&] { scenes::closeEyes(t.display, t.data, column, offset); }), 42u);
        for (int r = 0; r < 16; ++r) {
            for (int x = 0; x < 24; ++x) EXPECT_EQ(t.screen()[offset + 320 * r + x], 0) << x << "," << r;
        }
        EXPECT_EQ(t.screen()[offset - 1], 31);
        EXPECT_EQ(t.screen()[offset + 24], 31);
        EXPECT_EQ(t.screen()[offset + 16 * 320], 31);
    }
}

// The carried sheet: frame 0 wide open on colour 0, frames 1-5 on colour 32,
// each showing less of the eyes, frame 6 empty; all of it in the grey ramp.
TEST(EyeSheet, FramesFollowTheirLayoutAndColours) {
    ASSERT_EQ(assets::EyeSheet.size(), 74u * 118u);
    for (int c = 0; c < 3; ++c) {
        int previousLit = 24 * 16 + 1;
        for (int f = 0; f < 7; ++f) {
            int lit = 0, bright = 0;
            for (int r = 0; r < 16; ++r) {
                for (int x = 0; x < 24; ++x) {
                    const std::uint8_t p = assets::EyeSheet[(17 * f + r) * 74 + 25 * c + x];
                    const std::uint8_t background = (f >= 1 && f <= 5) ? 32 : 0;
                    ASSERT_TRUE(p <= 31 || p == background) << "frame " << f << " column " << c;
                    if (f >= 1 && f <= 5) { ASSERT_NE(p, 0) << "frame " << f << ": background must be 32"; }
                    if (p != background) ++lit;
                    if (p != background && p >= 24) ++bright;
                }
            }
            if (f == 0) { EXPECT_GT(bright, 60) << "two white eyes"; }
            if (f == 6) { EXPECT_EQ(lit, 0); }
            if (f >= 1 && f <= 5) {
                EXPECT_GT(lit, 0) << "frame " << f;
                EXPECT_LT(lit, previousLit) << "frame " << f << " shows less than the one before";
            }
            previousLit = lit;
        }
    }
}

}  // namespace
