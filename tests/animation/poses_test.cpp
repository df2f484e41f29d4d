/*
 * Pins the random number sequence, the poses built from it, the limb tables they index and the
 * rectangle a panel covers. Building a pose takes one number per slot, in slot order, from the
 * shared state, so a pose depends on how many numbers were taken before it. The panel tests fill
 * the pictures with colours that vary by position and read the screen back, including where
 * offsets wrap.
 */
#include <gtest/gtest.h>

#include <array>

#include "animation/poses.h"
#include "rig.h"

namespace {

using anim_test::Rig;
using animation::frame;
using animation::mirrored;
using animation::Pose;
using animation::PoseTables;

TEST(NextRandom, StepsTheGeneratorFromZero) {
    animation::RandomState r;
    const std::array<std::uint32_t, 3> states{907633385u, 2028223058u, 555402811u};
    for (std::uint32_t s : states) {
        const std::uint16_t v = animation::nextRandom(r, 1000);
        EXPECT_EQ(r.s, s);
        // The result comes from the high 16 bits: 907633385 >> 16 is 13849, which gives 849.
        EXPECT_EQ(v, (s >> 16) % 1000);
    }
    EXPECT_EQ(animation::nextRandom(r, 1), 0);
    EXPECT_EQ(r.s, 555402811u * 129u + 907633385u) << "a count of 1 still advances the state";
}

TEST(BuildRandomPose, TheFirstThreePosesFromTheStartState) {
    animation::RandomState r;
    // Slot 0 takes its number modulo 7, the others modulo 12: the high halves 13849, 30948 and
    // 8474 give 3, 0 and 2.
    const std::array<std::array<int, 5>, 3> indices{{{3, 0, 2, 7, 11}, {3, 7, 1, 5, 1}, {3, 7, 11, 6, 5}}};
    for (const auto& expected : indices) {
        Pose pose{};
        animation::buildRandomPose(r, pose);
        for (std::size_t slot = 0; slot < 5; ++slot) {
            EXPECT_EQ(pose[slot], PoseTables[slot].refs[expected[slot]]) << "slot " << slot;
        }
    }
    Pose first{};
    animation::RandomState fresh;
    animation::buildRandomPose(fresh, first);
    // Index 7 in slot 3 is the second mirrored entry, 25 + 1 = 26, and index 11 in slot 4 is the
    // last, 13 + 5 = 18.
    EXPECT_EQ(first, (Pose{frame(3), frame(7), frame(21), mirrored(26), mirrored(18)}));
}

TEST(PoseTables, EachLimbTableKeepsItsSide) {
    // Left limbs, and right limbs mirrored onto the left; the reverse for the right.
    struct Side {
        int straight;
        int mirroredFirst;
    };
    const std::array<Side, 4> sides{{{7, 19}, {19, 7}, {13, 25}, {25, 13}}};
    EXPECT_EQ(PoseTables[0].choices, 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(PoseTables[0].refs[i], frame(static_cast<std::uint16_t>(i)));
    for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(PoseTables[t + 1].choices, 12);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(PoseTables[t + 1].refs[i], frame(static_cast<std::uint16_t>(sides[t].straight + i)));
            EXPECT_EQ(PoseTables[t + 1].refs[i + 6], mirrored(static_cast<std::uint16_t>(sides[t].mirroredFirst + i)));
        }
    }
}

// Panel pictures whose every pixel tells its panel, row and column.
void fillPanels(Rig& r) {
    // The panels' terms 0, 5 and 10 differ modulo 15, so the same place in two panels never has
    // the same colour, and 80-94 is never 0 or 0xEE.
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < 6400; ++i)
            r.art.panels[p * 6400 + i] = static_cast<std::uint8_t>(80 + (p * 5 + i / 80 + i % 80) % 15);
    }
}
std::uint8_t panelPixel(const Rig& r, int panel, int row, int col) {
    return r.art.panels[(panel - 1) * 6400 + row * 80 + col];
}

TEST(ShowPanel, APanelAboveTheScreenWrapsIntoTheBottomRowsAndBehindTheVisibleArea) {
    auto r = std::make_unique<Rig>();
    fillPanels(*r);
    r->fillScreen(0xEE);
    // -20 * 320 + 80 is -6320, or 59216 modulo 65536. The picture starts 10 rows lower, at 62416,
    // which is row 195, column 16. Its row 10 passes 65536 and lands at offset 80; 65536 is not a
    // multiple of 320, hence the shift from column 16 to 80.
    const std::uint16_t at = animation::screenPosition(80, -20);
    ASSERT_EQ(at, 59216);
    EXPECT_EQ(animation::showPanel(r->display, r->art.panels.data(), 1, 10, at), 1);
    const auto& screen = r->display.screen;
    for (int col = 0; col < 80; ++col) {
        EXPECT_EQ(r->pixel(16 + col, 195), panelPixel(*r, 1, 0, col));  // rows 0-4: the bottom screen rows
        EXPECT_EQ(r->pixel(16 + col, 199), panelPixel(*r, 1, 4, col));
        EXPECT_EQ(screen.at(static_cast<std::uint16_t>(62416 + 5 * 320 + col)), panelPixel(*r, 1, 5, col));  // behind
        EXPECT_EQ(r->pixel(80 + col, 0), panelPixel(*r, 1, 10, col));  // rows 10-79: screen rows 0-69
        EXPECT_EQ(r->pixel(80 + col, 69), panelPixel(*r, 1, 79, col));
    }
    EXPECT_EQ(r->pixel(80, 70), 0xEE);
    EXPECT_EQ(r->pixel(79, 0), 0xEE);
    EXPECT_EQ(r->pixel(160, 0), 0xEE);
}

TEST(ShowPanel, ACountOfZeroClearsExactlyTheSameRectangle) {
    auto r = std::make_unique<Rig>();
    fillPanels(*r);
    r->fillScreen(0xEE);
    const std::uint16_t at = animation::screenPosition(120, 100);
    EXPECT_EQ(animation::showPanel(r->display, r->art.panels.data(), 3, 1, at), 3);
    EXPECT_EQ(r->pixel(120, 110), panelPixel(*r, 3, 0, 0));
    EXPECT_EQ(r->pixel(199, 189), panelPixel(*r, 3, 79, 79));
    EXPECT_EQ(animation::showPanel(r->display, r->art.panels.data(), 2, 0, at), 0) << "whatever the number";
    // The scan runs 5 pixels past the rectangle on each side, so a clear that is too large fails
    // as well as one too small.
    for (int y = 105; y < 195; ++y) {
        for (int x = 115; x < 205; ++x) {
            const bool inside = y >= 110 && y < 190 && x >= 120 && x < 200;
            ASSERT_EQ(r->pixel(x, y), inside ? 0 : 0xEE) << x << "," << y;
        }
    }
}

}  // namespace
