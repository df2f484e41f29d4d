// The volume ramp engine: rate scales and their frames, limits, wrap, loops.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/gf1.h"
#include "pc/gf1_card_bus.h"
#include "pc/gf1_regs.h"

namespace {

namespace gf1 = pc::gf1;

using gf1test::CardBus;

void prepare(CardBus& bus) {
    bus.start(20);
    for (std::uint8_t v = 0; v < 32; ++v) bus.park(v);
}

void startRamp(CardBus& bus, std::uint8_t v, int volume, std::uint8_t low, std::uint8_t high, std::uint8_t rate,
               std::uint8_t control) {
    bus.selectVoice(v);
    bus.set16(gf1::kVolume, static_cast<std::uint16_t>(volume << 4));
    bus.set8(gf1::kRampStart, low);
    bus.set8(gf1::kRampEnd, high);
    bus.set8(gf1::kRampRate, rate);
    bus.set8(gf1::kRampControl, control);
}

// The volume once frame `frame` (counted from the start at time 0) is done.
int volumeAfter(CardBus& bus, std::uint8_t v, std::uint64_t frame) {
    bus.now = pc::periodicEventTime(0, frame, 20, 617'400);
    bus.selectVoice(v);
    const std::uint16_t raw = bus.read16(gf1::readNumber(gf1::kVolume));
    EXPECT_EQ(raw & 0xF, 0xF);  // bits 3..0 are not stored
    return raw >> 4;
}

std::uint8_t rampControl(CardBus& bus, std::uint8_t v) {
    bus.selectVoice(v);
    return bus.read8(gf1::readNumber(gf1::kRampControl));
}

class Gf1Ramps : public ::testing::Test {
protected:
    void SetUp() override { prepare(bus); }
    void startRamp(std::uint8_t v, int volume, std::uint8_t low, std::uint8_t high, std::uint8_t rate,
                   std::uint8_t control) {
        ::startRamp(bus, v, volume, low, high, rate, control);
    }
    int volumeAfter(std::uint8_t v, std::uint64_t frame) { return ::volumeAfter(bus, v, frame); }
    std::uint8_t rampControl(std::uint8_t v) { return ::rampControl(bus, v); }

    CardBus bus;
};

// Ramping up by 16 from 0x400 to the limit 0x800 takes 64 steps, and the 65th
// stops the ramp. The frame counter starts at 0 with the chip, so the first
// step of each voice comes on the frame its inverted number selects.
TEST(Gf1RampScales, StepOnTheirFramesOnly) {
    struct Case {
        std::uint8_t scale;
        std::uint8_t voice;
        std::uint64_t firstStep;  // frame (1-based) on which the first step lands
    };
    const Case cases[] = {{0, 0, 1},  {0, 9, 1},  {1, 0, 8},   {1, 1, 7},  {1, 5, 3},
                          {2, 0, 64}, {2, 3, 61}, {3, 0, 512}, {3, 2, 510}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << int(c.scale) << " voice " << int(c.voice));
        CardBus bus;
        prepare(bus);
        const std::uint64_t period = std::uint64_t{1} << (3 * c.scale);
        startRamp(bus, c.voice, 0x400, 0x40, 0x80, static_cast<std::uint8_t>(c.scale << 6 | 16), 0x00);
        EXPECT_EQ(volumeAfter(bus, c.voice, c.firstStep - 1), 0x400);
        EXPECT_EQ(volumeAfter(bus, c.voice, c.firstStep), 0x410);
        EXPECT_EQ(volumeAfter(bus, c.voice, c.firstStep + period - 1), 0x410);
        EXPECT_EQ(volumeAfter(bus, c.voice, c.firstStep + period), 0x420);
        EXPECT_EQ(volumeAfter(bus, c.voice, c.firstStep + 63 * period), 0x800);
        EXPECT_EQ(rampControl(bus, c.voice) & 1, 0);
        EXPECT_EQ(volumeAfter(bus, c.voice, c.firstStep + 64 * period - 1), 0x800);
        EXPECT_EQ(rampControl(bus, c.voice) & 1, 0);
        EXPECT_EQ(volumeAfter(bus, c.voice, c.firstStep + 64 * period), 0x800);
        EXPECT_EQ(rampControl(bus, c.voice), 0x01);  // stopped by the chip, on 0x800
    }
}

TEST_F(Gf1Ramps, RampDownStopsOnTheLastValueAboveTheFloor) {
    // The program's fade: from 0x394 to the floor 0x27 in steps of 63.
    startRamp(6, 0x394, 0x27, 0xF1, 0x3F, 0x40);
    const int expected[] = {0x355, 0x316, 0x2D7, 0x298, 0x298, 0x298};
    for (int frame = 1; frame <= 6; ++frame) EXPECT_EQ(volumeAfter(6, frame), expected[frame - 1]) << frame;
    bus.selectVoice(6);
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kRampControl)), 0x41);  // stopped, direction down
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kVolume)), 0x29);  // what the program reads back
    // The next ramp starts from there: up towards 0xF10 ends on 0x298 + 50 * 63.
    bus.set8(gf1::kRampControl, 0x00);
    EXPECT_EQ(volumeAfter(6, 6 + 50), 0x298 + 50 * 63);
    EXPECT_EQ(volumeAfter(6, 6 + 60), 0xEE6);
    EXPECT_EQ(rampControl(6), 0x01);
}

TEST_F(Gf1Ramps, OneStepAtTheLimits) {
    struct Case {
        int volume;
        std::uint8_t low, high, rate, control;
        int after;
        std::uint8_t controlAfter;
    };
    const Case cases[] = {
        // clang-format off
        {0x7F0, 0x40, 0x80, 0x10, 0x00, 0x800, 0x00},  // landing on the limit is inside
        {0x7F8, 0x40, 0x80, 0x10, 0x00, 0x7F8, 0x01},  // beyond it: stop, keep the old value
        {0x410, 0x40, 0x80, 0x10, 0x40, 0x400, 0x40},
        {0x408, 0x40, 0x80, 0x10, 0x40, 0x408, 0x41},
        {0xFF0, 0x00, 0xFF, 0x3F, 0x00, 0x02F, 0x00},  // 12-bit wrap, no clamp
        {0x010, 0x00, 0xFF, 0x3F, 0x40, 0xFD1, 0x40},
        {0x4F0, 0x40, 0x50, 0x30, 0x08, 0x420, 0x08},  // loop keeps the overshoot
        {0x4F0, 0x40, 0x50, 0x30, 0x18, 0x4E0, 0x58},  // ping-pong turns round
        {0x410, 0x40, 0x50, 0x30, 0x48, 0x4E0, 0x48},
        {0x410, 0x40, 0x50, 0x30, 0x58, 0x420, 0x18},
        {0x500, 0x40, 0x80, 0x00, 0x00, 0x500, 0x00},  // step 0 never moves
        {0x500, 0x40, 0x80, 0x10, 0x02, 0x500, 0x02},  // held by software
        {0x7F8, 0x40, 0x80, 0x10, 0x20, 0x7F8, 0xA1},  // IRQ pending at the limit
        // clang-format on
    };
    std::uint64_t frame = 0;
    for (const Case& c : cases) {
        startRamp(7, c.volume, c.low, c.high, c.rate, c.control);
        EXPECT_EQ(volumeAfter(7, ++frame), c.after) << std::hex << c.volume << " " << int(c.control);
        EXPECT_EQ(rampControl(7), c.controlAfter) << std::hex << c.volume << " " << int(c.control);
    }
    EXPECT_EQ(bus.in8(0x246) & 0x40, 0x40);
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kIrqSource)), 0x80 | 0x20 | 7);
}

TEST_F(Gf1Ramps, WritingTheVolumeMovesARunningRamp) {
    startRamp(2, 0x400, 0x40, 0xF0, 0x01, 0x00);
    EXPECT_EQ(volumeAfter(2, 10), 0x40A);
    bus.set16(gf1::kVolume, 0x8000);
    EXPECT_EQ(volumeAfter(2, 15), 0x805);
    bus.set8(gf1::kRampRate, 0x09);  // another rate from now on
    EXPECT_EQ(volumeAfter(2, 17), 0x805 + 18);
}

}  // namespace
