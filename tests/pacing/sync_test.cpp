/*
 * Runs the silent-mode timer on an emulated machine and checks on which tick the 16-bit position
 * advances. The fixture installs the timer at time 0, so the tick count follows from the machine's
 * clock alone, at 6627 input clocks a tick. Tests wait for a position, then compare ticks,
 * interrupt state or the BIOS count. The last test needs no machine and checks which counter
 * readPosition picks.
 */
#include <gtest/gtest.h>

#include "pacing/sync.h"
#include "pc/bios.h"
#include "support/quiet_host.h"

namespace {

using testing_support::QuietHost;

// Divided by 6627 this gives about 180 ticks a second.
constexpr std::uint64_t kHz = 1'193'182;

// Time of the n-th fallback tick after installation at time 0.
pc::Time tick(std::uint64_t n) { return pc::periodicEventTime(0, n, 6627, kHz); }

struct Fallback : ::testing::Test {
    // Declared before m, which is constructed from it.
    QuietHost host;
    pc::Machine m{host};
    pacing::SyncClock clock;
    void SetUp() override {
        // Without this, readPosition would follow playerPosition, which the fixture never sets.
        clock.soundOff = pacing::kSilent;
        pacing::installFallbackTimer(m, clock);
    }
    // The tick count at which the position reached p.
    std::uint64_t ticksTo(std::uint16_t p) {
        pacing::waitPosition(m, clock, p);
        return pc::periodicEventsUntil(0, m.now(), 6627, kHz);
    }
};

// A countdown of n lasts n + 1 ticks, so the reload of 48 gives 49: position 144 comes at 6 + 143
// * 49 = 7013.
TEST_F(Fallback, FirstStepAfterSixTicksThenFortyNine) {
    EXPECT_EQ(ticksTo(1), 6u);
    EXPECT_EQ(ticksTo(2), 55u);
    EXPECT_EQ(ticksTo(5), 202u);
    EXPECT_EQ(ticksTo(16), 741u);
    EXPECT_EQ(ticksTo(144), 7013u);
    EXPECT_EQ(m.now(), tick(7013));
    EXPECT_NEAR(pc::timeToSeconds(m.now()), 38.95, 0.005);
}

TEST_F(Fallback, StoringTwentyFiveLetsTheRunningCountdownFinishFirst) {
    pacing::waitPosition(m, clock, 10);
    const std::uint64_t atTen = ticksTo(10);
    m.spin();  // somewhere inside the step to 11
    while (pc::periodicEventsUntil(0, m.now(), 6627, kHz) < atTen + 20) m.spin();
    // Stored at least 20 ticks into the step, this leaves the current countdown alone; only later
    // steps take 25 + 1 = 26 ticks.
    clock.fallback.tickReload = pacing::FallbackTimer::kAnimationReload;
    EXPECT_EQ(ticksTo(11), atTen + 49);
    EXPECT_EQ(ticksTo(12), atTen + 49 + 26);
    EXPECT_EQ(ticksTo(13), atTen + 49 + 52);
}

TEST_F(Fallback, TickAcknowledgesFirstAndNeverChains) {
    const std::uint64_t eoisBefore = m.pic().endOfInterrupts();
    const std::uint32_t biosBefore = pc::bios::timeOfDayTicks(m);
    pacing::waitPosition(m, clock, 3);
    EXPECT_EQ(m.pic().endOfInterrupts() - eoisBefore, 6u + 49u + 49u);
    EXPECT_EQ(pc::bios::timeOfDayTicks(m), biosBefore);  // the BIOS's count stands still
    EXPECT_FALSE(m.pic().inService());
}

TEST_F(Fallback, PositionWrapsAndWaitsAtOrBelowReturnAtOnce) {
    clock.fallback.fallbackPosition = 65535;
    // With the countdown at 0 the next tick steps the position, here from 65535 to 0.
    clock.fallback.tickCountdown = 0;
    m.spin();
    while (pacing::readPosition(clock) == 65535) m.spin();
    EXPECT_EQ(pacing::readPosition(clock), 0);
    EXPECT_EQ(clock.fallback.tickReload, 48);  // nothing else moved

    clock.fallback.fallbackPosition = 40;
    const pc::Time t = m.now();
    pacing::waitPosition(m, clock, 40);
    pacing::waitPosition(m, clock, 3);
    pacing::waitPosition(m, clock, 0);
    EXPECT_EQ(m.now(), t);
}

// Compared as signed, 32768 would be -32768 and the first wait would end early, while 40000 would
// be -25536 and the second would not return at once.
TEST_F(Fallback, WaitsCompareUnsignedAcrossHalfTheRange) {
    // 32,768 lies above 32,767: the wait lasts exactly one step.
    clock.fallback.fallbackPosition = 32767;
    clock.fallback.tickCountdown = 0;
    pacing::waitPosition(m, clock, 32768);
    EXPECT_EQ(pacing::readPosition(clock), 32768);
    // And 40,000 is past 100: the wait returns at once.
    clock.fallback.fallbackPosition = 40000;
    const pc::Time t = m.now();
    pacing::waitPosition(m, clock, 100);
    EXPECT_EQ(m.now(), t);
}

TEST_F(Fallback, RemovalGivesBackTheVectorAndTheStandardRate) {
    pacing::waitPosition(m, clock, 2);
    pacing::removeFallbackTimer(m, clock);
    EXPECT_EQ(m.vector(8), pc::bios::kTimerHandler);
    EXPECT_EQ(m.pit().divisor(), 65536u);
    const std::uint32_t before = pc::bios::timeOfDayTicks(m);
    const pc::Time end = m.now() + pc::secondsToTime(10);
    while (m.now() < end) m.spin();
    // 1,193,182 / 65536 is about 18.2 ticks a second; the margin of 1 covers where in a tick the
    // ten seconds begin.
    EXPECT_NEAR(pc::bios::timeOfDayTicks(m) - before, 182, 1);
}

TEST(SyncClock, MusicModeReadsThePlayersCounter) {
    pacing::SyncClock clock;
    std::uint16_t player = 77;
    clock.playerPosition = &player;
    clock.fallback.fallbackPosition = 5;
    EXPECT_EQ(pacing::readPosition(clock), 77);
    clock.soundOff = 0x01;  // anything but FFh is music mode
    EXPECT_EQ(pacing::readPosition(clock), 77);
    clock.soundOff = pacing::kSilent;
    EXPECT_EQ(pacing::readPosition(clock), 5);
}

}  // namespace
