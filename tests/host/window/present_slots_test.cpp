// The window's own timing and names, with no SDL: the slots a present may
// take and a screenshot's file name.
#include <gtest/gtest.h>

#include <cmath>

#include "host/window/present_slots.h"
#include "host/window/screenshot_name.h"

namespace {

TEST(PresentSlots, KeepAFixedGridOrLockOntoTheBlanksAPresentWaitsFor) {
    const double p = 1.0 / 60;
    host::PresentSlots grid(host::PresentMode::Vsync, p);
    grid.skipped(10.0);
    const double origin = grid.next();
    for (int k = 0; k < 600; ++k) {
        const double at = grid.next() + 0.0013 * (k % 3);  // woken a little late, presents taking 1 ms
        ASSERT_TRUE(grid.due(at));
        if (k % 4 == 3)
            grid.skipped(at);  // nothing changed
        else
            grid.presented(at, at + 0.001);
    }
    EXPECT_NEAR(grid.next(), origin + 600 * p, 1e-6) << "no drift";
    EXPECT_FALSE(grid.due(grid.next() - 0.0001));

    grid.presented(grid.next(), grid.next() + 0.012);  // waited 12 ms for the blank
    const double blank = origin + 600 * p + 0.012;
    EXPECT_NEAR(grid.next(), blank + 0.75 * p, 1e-9);

    grid.skipped(blank + 5.0);  // far behind (the window was hidden): start afresh
    EXPECT_NEAR(grid.next(), blank + 5.0 + p, 1e-9);

    // Every retrace: no slot to wait for, whatever was presented.
    host::PresentSlots every(host::PresentMode::EveryRetrace, p);
    every.presented(10.0, 10.012);
    every.skipped(10.013);
    EXPECT_TRUE(every.due(10.0131));
    EXPECT_TRUE(std::isinf(every.next()));
}

TEST(Screenshot, IsNamedByItsLocalTimeToTheMillisecond) {
    EXPECT_EQ(host::screenshotFileName(2026, 12, 23, 9, 5, 7, 42), "oddball-20261223-090507-042.png");
}

}  // namespace
