/*
 * Checks animation::drawOverlays by calling it on a fresh rig and reading back screen pixels and
 * the overlay state. The art is filled with known values, so a pixel tells which picture, and
 * often which frame, column or row, it came from. A test sets switches in anim.overlays and then
 * draws once per iteration. Frames, rows and positions carry over between draws, so iteration
 * numbers count from the fresh rig.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "animation/animation.h"
#include "rig.h"

namespace {

using anim_test::Rig;

// With the art from withEffects the overlays show 0, 124-127, 133, 160-191 and 193-233, so 238 can
// only mean that nothing was drawn there.
constexpr std::uint8_t kUntouched = 0xEE;
constexpr std::uint8_t kBlockValue = 5;

// Blinker frame f is filled with 10f + 1; the block with one value; the
// sprite's pixels tell their column and row.
std::unique_ptr<Rig> withEffects() {
    auto r = std::make_unique<Rig>();
    for (int f = 0; f < 5; ++f)
        std::fill_n(r->art.blinkers.begin() + f * 1600, 1600, static_cast<std::uint8_t>(10 * f + 1));
    std::fill(r->art.block.begin(), r->art.block.end(), kBlockValue);
    for (int i = 0; i < 2500; ++i) r->art.sprite[i] = static_cast<std::uint8_t>((i % 50 + i / 50) % 32);
    r->fillScreen(kUntouched);
    return r;
}

void draw(Rig& r) { animation::drawOverlays(r.display, r.anim, r.art.data()); }

// The frame blinker k (1-5) shows, or -1 where nothing was drawn.
int blinkerShown(const Rig& r, int k) {
    // Samples column 20, row 20 of the 40 by 40 cell and undoes the raise: 233 gives (233 - 192 -
    // 1) / 10 = frame 4.
    const std::uint8_t v = r.pixel(80 + 40 * (k - 1) + 20, 36);
    return v == kUntouched ? -1 : (v - 192 - 1) / 10;
}

std::uint8_t spritePixel(const Rig& r, int x, int y) {
    return static_cast<std::uint8_t>(160 + r.art.sprite[y * 50 + x]);
}

TEST(DrawOverlays, WithEverythingOffItWaitsTwoRetracesAndDrawsTheSpriteAt76) {
    auto r = withEffects();
    const std::uint64_t before = r->machine.retraces();
    draw(*r);
    EXPECT_EQ(r->machine.retraces(), before + 2);
    int drawn = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inSprite = x >= 76 && x < 126 && y >= 140 && y < 190;
            if (inSprite) { EXPECT_EQ(r->pixel(x, y), spritePixel(*r, x - 76, y - 140)); }
            if (r->pixel(x, y) != kUntouched) ++drawn;
        }
    }
    EXPECT_EQ(drawn, 2500);
    EXPECT_EQ(r->anim.overlays.spriteX, 76);
}

TEST(DrawOverlays, BlinkersPlayTheirFramesFrom4DownTo0AndOnlyWhenOn) {
    auto r = withEffects();
    auto& o = r->anim.overlays;
    o.blinker1On = 1;
    const std::array<int, 7> blinker1{0, 4, 3, 2, 1, 0, 4};
    for (int expected : blinker1) {
        draw(*r);
        EXPECT_EQ(blinkerShown(*r, 1), expected);
        for (int k = 2; k <= 5; ++k) EXPECT_EQ(blinkerShown(*r, k), -1) << "blinker " << k << " is off";
    }
    // The state holds the frame to show next: blinker 1 last showed 4, so 3 is stored.
    EXPECT_EQ(o.blinkerFrame, (std::array<std::int16_t, 5>{3, 3, 2, 4, 1})) << "the idle blinkers keep their frames";

    o.blinkers2to5On = 1;
    const std::array<std::array<int, 5>, 2> rows{{{3, 3, 2, 4, 1}, {2, 2, 1, 3, 0}}};
    for (const auto& expected : rows) {
        draw(*r);
        for (int k = 1; k <= 5; ++k) EXPECT_EQ(blinkerShown(*r, k), expected[k - 1]) << "blinker " << k;
    }
}

TEST(DrawOverlays, EachBlinkerCopiesItsWholeFrameIntoRows16To55) {
    auto r = withEffects();
    // Every pixel of every frame tells its frame, column and row.
    for (int f = 0; f < 5; ++f)
        for (int i = 0; i < 1600; ++i)
            r->art.blinkers[f * 1600 + i] = static_cast<std::uint8_t>((7 * f + i % 40 + i / 40) % 50);
    r->anim.overlays.blinker1On = 1;
    r->anim.overlays.blinkers2to5On = 1;
    draw(*r);
    const int frames[5] = {0, 3, 2, 4, 1};
    for (int k = 1; k <= 5; ++k) {
        const int left = 80 + 40 * (k - 1);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(r->pixel(left + x, 16 + y), 192 + (7 * frames[k - 1] + x + y) % 50)
                    << "blinker " << k << " at " << x << ", " << y;
    }
    for (int x = 80; x < 280; ++x) {
        EXPECT_EQ(r->pixel(x, 15), kUntouched) << x;
        EXPECT_EQ(r->pixel(x, 56), kUntouched) << x;
    }
    for (int y = 16; y < 56; ++y) {
        EXPECT_EQ(r->pixel(79, y), kUntouched) << y;
        EXPECT_EQ(r->pixel(280, y), kUntouched) << y;
    }
}

TEST(DrawOverlays, BlocksDropInTheOrder31524OnA32IterationCycle) {
    auto r = withEffects();
    auto& o = r->anim.overlays;
    o.blocksOn = 1;
    const std::array<int, 5> firstDrawn{9, 25, 1, 33, 17};  // blocks 1-5
    for (int i = 1; i <= 100; ++i) {
        draw(*r);
        for (int k = 0; k < 5; ++k) {
            const int x = 96 + 40 * k;
            const int phase = i - firstDrawn[k];
            // A cycle is 31 drawn rows and one pause: phase 0 draws at row 60, phase 30 at 60 + 4
            // * 30 = 180, phase 31 not at all. The test for phase >= 0 is needed because -1 % 32
            // is -1 in C++, which would count as shown before the block's first drop.
            const bool shown = phase >= 0 && phase % 32 != 31;
            const int row = shown ? 60 + 4 * (phase % 32) : -1;
            if (shown) {
                ASSERT_EQ(o.blockY[k], row - 184) << "iteration " << i << ", block " << k + 1;
            } else {
                // The first drawn row, 60, is stored as 60 - 184 = -124, so anything from -125
                // down is a block still waiting.
                ASSERT_LE(o.blockY[k], -125) << "iteration " << i << ", block " << k + 1;
            }
            // Above the sprite the screen shows the block and the cleared rows it left.
            if (shown && row < 132) {
                ASSERT_EQ(r->pixel(x, row), 128 + kBlockValue);
                ASSERT_EQ(r->pixel(x + 7, row + 7), 128 + kBlockValue);
                if (phase % 32 > 0) { ASSERT_EQ(r->pixel(x, row - 4), 0); }
                // In phase 2 the block is at row 68 and row 63 was cleared one step earlier. In
                // phase 1 this is row 59, which no block reaches.
                ASSERT_EQ(r->pixel(x, row - 5), phase % 32 >= 2 ? 0 : kUntouched) << "nothing is drawn above row 60";
            }
        }
    }
}

TEST(DrawOverlays, TheBarShowsOn16IterationsOutOf65) {
    auto r = withEffects();
    r->anim.overlays.barOn = 1;
    const std::array<std::uint8_t, 8> pattern{124, 124, 126, 127, 127, 126, 124, 124};
    for (int i = 1; i <= 140; ++i) {
        draw(*r);
        // Iterations 49-64 and 114-129 show the bar. In the others its columns are drawn as 0, not
        // left alone.
        const int phase = (i - 1) % 65;
        const bool shown = phase >= 48 && phase < 64;
        for (int c = 0; c < 8; ++c) {
            for (int y : {56, 100, 152}) ASSERT_EQ(r->pixel(96 + c, y), shown ? pattern[c] : 0) << "iteration " << i;
        }
        ASSERT_EQ(r->pixel(96, 55), kUntouched);
        // The bar starts 20 columns into the sprite, which stands at 76, and ends at row 152, so
        // row 153 shows sprite row 13.
        ASSERT_EQ(r->pixel(96, 153), spritePixel(*r, 20, 13));
        ASSERT_EQ(r->pixel(95, 100), kUntouched);
        ASSERT_EQ(r->pixel(104, 100), kUntouched);
    }
}

TEST(DrawOverlays, TheSpriteRunsTo240AndBackIn166Iterations) {
    auto r = withEffects();
    auto& o = r->anim.overlays;
    o.blocksOn = 1;
    std::vector<int> path;
    for (int x = 76; x <= 240; x += 2) path.push_back(x);
    // Each end is held for two iterations: 83 positions out and 83 back, with 240 twice in the
    // middle and 76 twice where the path repeats.
    for (int x = 240; x >= 76; x -= 2) path.push_back(x);
    ASSERT_EQ(path.size(), 166u);
    for (int i = 0; i < 2 * 166 + 4; ++i) {
        const int x = path[i % 166];
        // Read before the draw, because a draw uses the stored position and then moves it.
        ASSERT_EQ(o.spriteX, x) << "iteration " << i + 1;
        draw(*r);
        for (int c = 0; c < 50; ++c) ASSERT_EQ(r->pixel(x + c, 140), spritePixel(*r, c, 0)) << "iteration " << i + 1;
    }
}

TEST(DrawOverlays, TheSpriteCoversTheBlocksAndTheBarCoversTheSprite) {
    auto r = withEffects();
    auto& o = r->anim.overlays;
    o.blocksOn = 1;
    o.barOn = 1;
    for (int i = 1; i <= 31; ++i) draw(*r);
    // Block 3 is at row 180 under the sprite, which is drawn at 136 this iteration.
    EXPECT_EQ(o.blockY[2], -4);
    // Block 3's left column is 96 + 40 * 2 = 176, which is sprite column 176 - 136 = 40. With the
    // block on top this pixel would be 133.
    EXPECT_EQ(r->pixel(176, 180), spritePixel(*r, 40, 40));
    for (int i = 32; i <= 49; ++i) draw(*r);
    // The bar's first iteration: it follows this iteration's sprite place over the sprite's empty top rows.
    const int spriteX = 76 + 2 * 48;
    EXPECT_EQ(r->pixel(spriteX + 20, 145), 124);
    EXPECT_EQ(r->pixel(spriteX + 22, 145), 126);
    EXPECT_EQ(r->pixel(spriteX + 28, 145), spritePixel(*r, 28, 5));
}

}  // namespace
