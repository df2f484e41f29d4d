// The volume ramp engine: rate scales and their frames, limits, wrap, loops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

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

// A voice's address boundary and its ramp's limit on the same frame or one
// apart, with both IRQs enabled, the ramp rising or falling: on that frame
// each engine follows its own rule (the loop keeps its overshoot or the voice
// stops, the ramp stops on its last value), both IRQs are pending from that
// frame on, and the frame still sounds the position and volume from before
// it. A ramp that lands exactly on its limit in the boundary's frame (the
// cases that stop on frame 10) is still inside it then, with no IRQ until it
// passes the limit. A long block gives the same as one frame at a time.
TEST(Gf1RampAndAddress, BoundaryAndLimitInOneFrame) {
    struct Case {
        std::uint8_t control;  // 0x28: loop, IRQ; 0x20: play once, IRQ
        bool falling;  // from 0x480 down to the ramp's start, else from 0x400 up to its end
        std::uint8_t limit;  // up: 0x47, 0x48, 0x49, down: 0x41, 0x40, 0x3F: passed on frame 8, 9 or 10
        int rampFrame;
    };
    const Case cases[] = {
        // clang-format off
        {0x28, false, 0x48, 9}, {0x28, false, 0x47, 8}, {0x28, false, 0x49, 10},
        {0x20, false, 0x48, 9}, {0x20, false, 0x47, 8}, {0x20, false, 0x49, 10},
        {0x28, true, 0x40, 9},  {0x28, true, 0x41, 8},  {0x28, true, 0x3F, 10},
        {0x20, true, 0x40, 9},  {0x20, true, 0x41, 8},  {0x20, true, 0x3F, 10},
        // clang-format on
    };
    constexpr std::uint8_t kVoice = 5;
    constexpr std::uint32_t kStart = 0x3000;
    constexpr int kFrames = 12;
    for (const Case& c : cases) {
        const bool loop = (c.control & 0x08) != 0;
        SCOPED_TRACE(testing::Message() << (loop ? "loop" : "once") << (c.falling ? ", falling" : ", rising")
                                        << " ramp, limit passed on frame " << c.rampFrame);
        const int from = c.falling ? 0x480 : 0x400, by = c.falling ? -16 : 16;
        std::vector<std::int16_t> outputs[2];
        for (const bool frameByFrame : {false, true}) {
            CardBus bus;
            prepare(bus);
            for (std::uint32_t i = 0; i < 32; ++i) bus.poke(kStart + i, static_cast<std::uint8_t>(3 * i));
            bus.selectVoice(kVoice);
            bus.setAddress(gf1::kPositionHigh, gf1::kPositionLow, kStart);
            bus.setAddress(gf1::kStartHigh, gf1::kStartLow, kStart);
            bus.setAddress(gf1::kEndHigh, gf1::kEndLow, kStart + 16);  // crossed on frame 9, at 2 samples a frame
            bus.set16(gf1::kFrequency, 2048);
            bus.set8(gf1::kPan, 0);
            if (c.falling)
                startRamp(bus, kVoice, from, c.limit, 0xF0, 0x10, 0x60);  // down by 16 a frame
            else
                startRamp(bus, kVoice, from, 0x10, c.limit, 0x10, 0x20);  // up by 16 a frame
            bus.selectVoice(kVoice);
            bus.set8(gf1::kVoiceControl, c.control);

            gf1test::FrameSink sink;
            int wavetableFrame = 0, rampFrame = 0;
            for (int frame = 1; frame <= kFrames; ++frame) {
                if (!frameByFrame && frame < kFrames) continue;
                bus.advanceFrames(frameByFrame ? 1 : kFrames);
                bus.render(sink);
                bus.selectVoice(kVoice);
                if (!wavetableFrame && (bus.read8(gf1::readNumber(gf1::kVoiceControl)) & 0x80)) wavetableFrame = frame;
                if (!rampFrame && (bus.read8(gf1::readNumber(gf1::kRampControl)) & 0x80)) rampFrame = frame;
            }
            ASSERT_EQ(sink.frames(), std::size_t{kFrames});
            outputs[frameByFrame] = sink.samples;
            if (frameByFrame) {
                EXPECT_EQ(wavetableFrame, 9);
                EXPECT_EQ(rampFrame, c.rampFrame);
            }
            // Frame 9 sounds the end byte (3 x 16) at the volume before its step.
            const int before = from + by * std::min(8, c.rampFrame - 1);
            const int e = before >> 8, m = before & 0xFF;
            EXPECT_EQ(sink.left(8), std::floor(48 * 256 * (256.0 + m) * std::ldexp(1.0, e - 24)));

            bus.selectVoice(kVoice);
            const std::uint32_t position =
                static_cast<std::uint32_t>(bus.read16(gf1::readNumber(gf1::kPositionHigh)) & 0x1FFF) << 16 |
                bus.read16(gf1::readNumber(gf1::kPositionLow));
            // Looped: 18 samples on frame 9 is 2 past the loop start, then 2 a
            // frame; once: stopped on the end, where frame 8 left it.
            EXPECT_EQ(position, (kStart + (loop ? 8u : 16u)) << 9);
            EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kVoiceControl)), loop ? 0xA8 : 0xA1);
            EXPECT_EQ(bus.read16(gf1::readNumber(gf1::kVolume)) >> 4, from + by * (c.rampFrame - 1));
            EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kRampControl)), c.falling ? 0xE1 : 0xA1);
            EXPECT_EQ(bus.in8(gf1::kDefaultBase + gf1::kIrqStatusPort) & 0x60, 0x60);
            EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kIrqSource)), 0x20 | kVoice) << "both IRQs, one read";
            EXPECT_EQ(bus.in8(gf1::kDefaultBase + gf1::kIrqStatusPort) & 0x60, 0) << "the read took both";
            // The next frame: a voice that stopped on its boundary raises its IRQ
            // again, as it still tests the boundary; a stopped ramp does not.
            bus.advanceFrames(1);
            EXPECT_EQ(bus.in8(gf1::kDefaultBase + gf1::kIrqStatusPort) & 0x60, loop ? 0 : 0x20);
        }
        EXPECT_EQ(outputs[0], outputs[1]) << "one block and frame by frame";
    }
}

}  // namespace
