#include <gtest/gtest.h>

#include "animation/figure.h"
#include "rig.h"

namespace {

using anim_test::Rig;
using animation::frame;
using animation::mirrored;
using animation::Pose;

// Stored row r of a figure drawn at (0, 0) shows on screen row 90 - r.
int screenRow(int storedRow) { return 90 - storedRow; }

void compose(Rig& r, std::uint16_t position, const Pose& pose) {
    animation::composeFigure(r.display, r.anim.figure, r.art.frameSet.data(), position, pose);
}

TEST(ComposeFigure, LayersTheOverlaysOverTheBaseWithColourZeroTransparent) {
    auto r = std::make_unique<Rig>();
    r->fillScreen(0xEE);
    auto& a = r->art;
    // Stored row 5, columns 20-25: an even/odd pair per test.
    a.framePixel(0, 5, 21) = 33;  // 20: base 0, no overlay
    a.framePixel(0, 5, 22) = 34;  // 21: base only
    a.framePixel(7, 5, 22) = 70;  // 22: overlay 1 over the base
    a.framePixel(7, 5, 23) = 71;
    a.framePixel(19, 5, 23) = 90;  // 23: overlay 2 over overlay 1
    a.framePixel(13, 5, 24) = 94;
    a.framePixel(25, 5, 24) = 95;  // 24: overlay 4 over overlay 3
    a.framePixel(0, 5, 25) = 35;
    a.framePixel(13, 5, 25) = 96;  // 25: overlay 3 over the base
    compose(*r, 0, Pose{frame(0), frame(7), frame(19), frame(13), frame(25)});

    const int y = screenRow(5);
    EXPECT_EQ(r->pixel(20, y), 0) << "the base's colour 0 shows where every overlay is transparent";
    EXPECT_EQ(r->pixel(21, y), 33);
    EXPECT_EQ(r->pixel(22, y), 70);
    EXPECT_EQ(r->pixel(23, y), 90);
    EXPECT_EQ(r->pixel(24, y), 95);
    EXPECT_EQ(r->pixel(25, y), 96);
}

TEST(ComposeFigure, AMirroredFrameIsReflectedAboutColumn43AndRunsIntoTheNextRow) {
    auto r = std::make_unique<Rig>();
    auto& a = r->art;
    a.framePixel(19, 30, 47) = 50;
    a.framePixel(19, 30, 48) = 51;
    a.framePixel(19, 30, 78) = 52;
    a.framePixel(19, 30, 0) = 53;  // columns 0-6 land in the row above, at 6 - x
    a.framePixel(19, 30, 1) = 54;
    a.framePixel(19, 79, 0) = 55;  // the top row's run goes into the spare row
    compose(*r, 0, Pose{frame(0), mirrored(19), frame(0), frame(0), frame(0)});  // frame 0 is blank here

    EXPECT_EQ(r->pixel(39, screenRow(30)), 50);
    EXPECT_EQ(r->pixel(38, screenRow(30)), 51);
    EXPECT_EQ(r->pixel(8, screenRow(30)), 52);
    EXPECT_EQ(r->pixel(47, screenRow(30)), 0) << "nothing lands at the unreflected place";
    EXPECT_EQ(r->pixel(6, screenRow(31)), 53);
    EXPECT_EQ(r->pixel(5, screenRow(31)), 54);
    EXPECT_EQ(r->pixel(6, 10), 55) << "the spare row shows above the figure";
    EXPECT_EQ(r->anim.figure.bytes[6400 + 6], 55);
}

TEST(ComposeFigure, CoversRows10To90AfterOneRetraceWithTheSpareRowOnTop) {
    auto r = std::make_unique<Rig>();
    r->art.fillFrames();
    r->fillScreen(0xEE);
    const std::uint64_t before = r->machine.retraces();
    compose(*r, 0, Pose{frame(3), frame(8), frame(20), mirrored(14), frame(26)});
    EXPECT_EQ(r->machine.retraces(), before + 1);

    for (int x = 0; x < 80; ++x) {
        EXPECT_EQ(r->pixel(x, 9), 0xEE);
        EXPECT_EQ(r->pixel(x, 10), 0) << "spare row, column " << x;
        EXPECT_EQ(r->pixel(x, 91), 0xEE);
    }
    for (int y = 10; y <= 90; ++y) EXPECT_EQ(r->pixel(80, y), 0xEE);
    // The bottom stored row is the lowest screen row; the body's pixel shows
    // where no limb of this pose has one.
    EXPECT_EQ(r->pixel(1, 90), r->art.framePixel(3, 0, 1));
    EXPECT_EQ(r->pixel(1, 11), r->art.framePixel(3, 79, 1));
}

TEST(ComposeFigure, ComposingTheSamePoseTwiceGivesTheSamePicture) {
    auto r = std::make_unique<Rig>();
    r->art.fillFrames();
    const Pose first{frame(2), frame(9), mirrored(11), frame(15), mirrored(17)};
    const Pose other{frame(6), mirrored(22), frame(24), frame(18), frame(30)};
    compose(*r, 0, first);
    const auto once = anim_test::figureRect(*r, 0);
    compose(*r, 0, other);
    EXPECT_NE(anim_test::figureRect(*r, 0), once);
    compose(*r, 0, first);
    EXPECT_EQ(anim_test::figureRect(*r, 0), once);
}

TEST(ComposeFigure, OffsetsWrapWithinTheWindow) {
    auto r = std::make_unique<Rig>();
    r->art.fillFrames();
    r->art.clearFrame(7);
    r->fillScreen(0xEE);
    const std::uint16_t position = animation::screenPosition(16, 190);  // the figure starts at offset 64,016
    compose(*r, position, Pose{frame(1), frame(7), frame(7), frame(7), mirrored(7)});
    // Row k = 5 lies at 65,616, that is offset 80: stored row 75.
    for (int x = 0; x < 80; ++x)
        EXPECT_EQ(r->display.screen.at(static_cast<std::uint16_t>(80 + x)), r->art.framePixel(1, 75, x));
    EXPECT_EQ(r->display.screen.at(64016), 0) << "the spare row, behind the visible area";
}

TEST(ComposeFigure, AReferencePastTheFrameSetDrawsNothingOfItsLayer) {
    auto r = std::make_unique<Rig>();
    r->art.fillFrames();
    r->fillScreen(0xEE);
    compose(*r, 0, Pose{0x7FFF, 0xFFFF, frame(31), frame(9), 0x7FFF});
    // Only the one good layer shows, over a base of colour 0.
    for (int x = 0; x < 80; ++x) ASSERT_EQ(r->pixel(x, 10), 0) << "spare row, column " << x;
    for (int row = 0; row < 80; ++row) {
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(r->pixel(x, screenRow(row)), r->art.framePixel(9, row, x)) << x << ", " << row;
    }
}

}  // namespace
