// Voices: pitch, loops, the end of a voice without loop, interpolation, the
// volume law, pan, and how the frame sums its voices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pc/gf1.h"
#include "pc/gf1_card_bus.h"
#include "pc/gf1_regs.h"

namespace {

namespace gf1 = pc::gf1;

using gf1test::CardBus;
using gf1test::FrameSink;

// floor(y * (256 + m) / 2^(24 - e)) for a 12-bit volume V = e * 256 + m.
std::int32_t scaled(std::int32_t y, int volume) {
    const int e = volume >> 8;
    const int m = volume & 0xFF;
    return static_cast<std::int32_t>(std::floor(y * (256.0 + m) * std::ldexp(1.0, e - 24)));
}

constexpr std::array<int, 15> kPanTable = {0, 32, 64, 96, 128, 144, 192, 224, 256, 336, 400, 480, 608, 736, 1024};

class Gf1Voices : public ::testing::Test {
protected:
    void SetUp() override {
        bus.start(20);
        for (std::uint8_t v = 0; v < 32; ++v) bus.park(v);
    }

    // A voice standing still on `sample` (a byte and its neighbour) at volume V.
    void standingVoice(std::uint8_t v, std::uint32_t address, std::int8_t sample, int volume, std::uint8_t pan) {
        bus.poke(address, static_cast<std::uint8_t>(sample));
        bus.poke(address + 1, static_cast<std::uint8_t>(sample));
        bus.selectVoice(v);
        bus.setAddress(gf1::kPositionHigh, gf1::kPositionLow, address);
        bus.set16(gf1::kVolume, static_cast<std::uint16_t>(volume << 4));
        bus.set8(gf1::kPan, pan);
        bus.set8(gf1::kVoiceControl, 3);
    }

    // Plays from `start` (also the loop start) to `end`, control byte `control`.
    void playVoice(std::uint8_t v, std::uint32_t start, std::uint32_t end, std::uint16_t fc, std::uint8_t control) {
        bus.selectVoice(v);
        bus.set8(gf1::kVoiceControl, 3);
        bus.setAddress(gf1::kPositionHigh, gf1::kPositionLow, start);
        bus.setAddress(gf1::kEndHigh, gf1::kEndLow, end);
        bus.setAddress(gf1::kStartHigh, gf1::kStartLow, start);
        bus.set16(gf1::kFrequency, fc);
        bus.set16(gf1::kVolume, 0xFFF0);
        bus.set8(gf1::kPan, 0);
        bus.set8(gf1::kVoiceControl, control);
    }

    std::uint32_t position(std::uint8_t v) {
        bus.selectVoice(v);
        return static_cast<std::uint32_t>(bus.read16(gf1::readNumber(gf1::kPositionHigh)) & 0x1FFF) << 16 |
               bus.read16(gf1::readNumber(gf1::kPositionLow));
    }

    FrameSink renderFrames(std::uint64_t frames) {
        FrameSink sink;
        bus.advanceFrames(frames);
        bus.render(sink);
        return sink;
    }

    CardBus bus;
};

TEST_F(Gf1Voices, LoopedToneHasTheFrequencyOfItsFrequencyControl) {
    // One sine period over a 32-byte loop; the byte at the end equals the start.
    constexpr std::uint32_t kStart = 0x2000;
    for (std::uint32_t i = 0; i <= 33; ++i) {
        bus.poke(kStart + i, static_cast<std::uint8_t>(std::lround(100 * std::sin(2 * M_PI * i / 32))));
    }
    constexpr std::uint16_t kFc = 1000;
    playVoice(0, kStart, kStart + 32, kFc, 0x08);
    const FrameSink sink = renderFrames(30870);  // one second at 20 voices
    EXPECT_EQ(sink.frames(), 30870u);
    EXPECT_EQ(sink.rate, (pc::AudioRate{617400, 20}));
    int rising = 0;
    for (std::size_t i = 1; i < sink.frames(); ++i) rising += sink.left(i - 1) < 0 && sink.left(i) >= 0;
    // FC / 1024 samples per frame at 30,870 frames/s over 32 samples: 942.08 Hz.
    const double expected = kFc / 1024.0 * 30870.0 / 32.0;
    EXPECT_NEAR(rising, expected, 1.0);
}

TEST_F(Gf1Voices, LoopRepeatsFromItsStartKeepingTheOvershoot) {
    constexpr std::uint32_t kStart = 0x3000;
    constexpr std::uint32_t kEnd = 0x3007;
    for (std::uint32_t i = 0; i < 9; ++i) bus.poke(kStart + i, static_cast<std::uint8_t>(10 * i));
    constexpr std::uint16_t kFc = 0x0B5A;  // 1453/512 samples per frame
    playVoice(2, kStart, kEnd, kFc, 0x08);
    const std::uint32_t s = kStart << 9;
    const std::uint32_t e = kEnd << 9;
    std::uint32_t expected = s;
    int wraps = 0;
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_EQ(position(2), expected) << "frame " << frame;
        FrameSink sink = renderFrames(1);
        // The frame sounds the position before this frame's step.
        const std::int32_t f = (expected >> 1) & 0xFF;
        const std::int32_t k = static_cast<std::int32_t>((expected >> 9) - kStart);
        const std::int32_t y = 10 * k * 256 * (256 - f) / 256 + 10 * (k + 1) * 256 * f / 256;
        ASSERT_EQ(sink.left(0), scaled(y, 0xFFF)) << "frame " << frame;
        expected += kFc >> 1;
        if (expected > e) {
            expected = s + (expected - e);
            ++wraps;
        }
    }
    EXPECT_GT(wraps, 10);
    bus.selectVoice(2);
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kVoiceControl)), 0x08);  // still running
}

TEST_F(Gf1Voices, VoiceWithoutLoopStopsOnItsLastPositionAndHolds) {
    constexpr std::uint32_t kStart = 0x4000;
    for (std::uint32_t i = 0; i < 16; ++i) bus.poke(kStart + i, static_cast<std::uint8_t>(5 * i));
    constexpr std::uint16_t kFc = 1400;  // 700/512 samples per frame
    playVoice(1, kStart, kStart + 10, kFc, 0x00);
    // Positions 0, 700, ... 4900 (< 5120 = end); the next step, 5600, crosses.
    const FrameSink sink = renderFrames(12);
    bus.selectVoice(1);
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kVoiceControl)), 0x01);  // stopped by the chip
    const std::uint32_t last = (kStart << 9) + 7 * 700;
    EXPECT_EQ(position(1), last);
    // It keeps sounding its last position.
    const std::int32_t f = (last >> 1) & 0xFF;
    const std::int32_t y = 5 * 9 * (256 - f) + 5 * 10 * f;
    for (std::size_t i = 7; i < sink.frames(); ++i) EXPECT_EQ(sink.left(i), scaled(y, 0xFFF)) << i;
    EXPECT_NE(sink.left(6), sink.left(7));
    const FrameSink later = renderFrames(100);
    EXPECT_EQ(position(1), last);
    EXPECT_EQ(later.left(99), scaled(y, 0xFFF));
}

TEST_F(Gf1Voices, BackwardAndPingPongLoops) {
    constexpr std::uint32_t kStart = 0x5000;
    constexpr std::uint32_t kEnd = 0x5004;
    const std::uint32_t s = kStart << 9;
    const std::uint32_t e = kEnd << 9;
    constexpr std::uint32_t kStep = 300;
    struct Case {
        std::uint8_t control;
        bool decreasing;
        bool pingPong;
    };
    for (const Case c : {Case{0x48, true, false}, Case{0x18, false, true}, Case{0x58, true, true}}) {
        playVoice(3, kStart, kEnd, 2 * kStep, c.control);
        bus.setAddress(gf1::kPositionHigh, gf1::kPositionLow, kStart + 2);
        std::uint32_t p = s + (2 << 9);
        bool down = c.decreasing;
        for (int frame = 0; frame < 40; ++frame) {
            renderFrames(1);
            if (!down) {
                p += kStep;
                if (p > e) {
                    p = c.pingPong ? e - (p - e) : s + (p - e);
                    down = c.pingPong;
                }
            } else {
                p -= kStep;
                if (p < s) {
                    p = c.pingPong ? s + (s - p) : e - (s - p);
                    down = !c.pingPong;
                }
            }
            ASSERT_EQ(position(3), p) << "control " << int(c.control) << " frame " << frame;
            bus.selectVoice(3);
            ASSERT_EQ((bus.read8(gf1::readNumber(gf1::kVoiceControl)) & 0x40) != 0, down);
        }
    }
}

TEST_F(Gf1Voices, RolloverPassesTheEndAndRaisesTheIrq) {
    playVoice(4, 0x6000, 0x6002, 1024, 0x20);  // play once, IRQ at the boundary
    bus.selectVoice(4);
    bus.set8(gf1::kRampControl, 0x07);  // ramp stopped, rollover
    renderFrames(5);
    EXPECT_EQ(position(4), (0x6000u + 5) << 9);
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kVoiceControl)) & 0x81, 0x80);  // still moving, IRQ pending
    EXPECT_EQ(bus.in8(gf1::kDefaultBase + gf1::kIrqStatusPort) & gf1::kWavetableIrq, gf1::kWavetableIrq);
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kIrqSource)), 0x60 | 4);
}

TEST_F(Gf1Voices, InterpolatesBetweenNeighboursWithEightFractionBits) {
    bus.poke(0x7000, 100);
    bus.poke(0x7001, static_cast<std::uint8_t>(-50));
    bus.selectVoice(0);
    bus.set16(gf1::kVolume, 0xFFF0);
    bus.set8(gf1::kPan, 0);
    bus.set16(gf1::kPositionHigh, 0x7000 >> 7);
    for (std::uint16_t fraction : {0x000, 0x001, 0x080, 0x081, 0x100, 0x1FF}) {
        bus.set16(gf1::kPositionLow, static_cast<std::uint16_t>(((0x7000 & 0x7F) << 9) | fraction));
        const FrameSink sink = renderFrames(1);
        const int f = fraction >> 1;  // the lowest fraction bit is not used
        EXPECT_EQ(sink.left(0), scaled(100 * (256 - f) - 50 * f, 0xFFF)) << fraction;
    }
}

TEST_F(Gf1Voices, SixteenBitSamplesAreWordsInTheirBank) {
    // Sample 0x40010 of a 16-bit voice lies at byte 0x40020 (bank 1).
    bus.poke(0x40020, 0x34);
    bus.poke(0x40021, 0x92);  // -28108
    bus.poke(0x40022, 0x00);
    bus.poke(0x40023, 0x10);  // 4096
    bus.selectVoice(0);
    bus.set16(gf1::kVolume, 0xF000);
    bus.set8(gf1::kPan, 0);
    bus.setAddress(gf1::kPositionHigh, gf1::kPositionLow, 0x40010);
    bus.set16(gf1::kPositionLow,
              static_cast<std::uint16_t>(bus.read16(gf1::readNumber(gf1::kPositionLow)) | 0x40 << 1));  // f = 0x40
    bus.set8(gf1::kVoiceControl, 0x07);
    const FrameSink sink = renderFrames(1);
    const std::int32_t y = static_cast<std::int32_t>(std::floor(-28108 * 192 / 256.0)) +
                           static_cast<std::int32_t>(std::floor(4096 * 64 / 256.0));
    EXPECT_EQ(sink.left(0), scaled(y, 0xF00));
}

TEST_F(Gf1Voices, VolumeLawIsPiecewiseLinearInEachOctave) {
    struct Case {
        int volume;
        std::int8_t sample;
        std::int16_t expected;
    };
    // Sample 0x40 is y = 16384 on a stopped voice, pan 0 (left at the voice's volume).
    const Case cases[] = {
        // clang-format off
        {0xFFF, 0x40, 16352},  // 511/512
        {0xF00, 0x40, 8192},   // 1/2
        {0xE80, 0x40, 6144},   // 3/8: linear inside the octave
        {0x800, 0x40, 64},     // 1/256
        {0x394, 0x7F, 6},      // the program's "volume 0": quiet, not silent
        {0x000, 0x40, 0},      // 2^-16
        {0x000, -0x40, -1},
        // clang-format on
    };
    for (const Case& c : cases) {
        standingVoice(0, 0x8000, c.sample, c.volume, 0);
        const FrameSink sink = renderFrames(2);
        EXPECT_EQ(sink.left(1), c.expected) << std::hex << c.volume;
        EXPECT_EQ(sink.right(1), c.sample < 0 ? -1 : 0) << "right side muted at pan 0";
    }
}

TEST_F(Gf1Voices, PanAttenuatesEachSideByTheTable) {
    constexpr int kVolume = 0xE40;
    const std::int32_t y = 0x40 * 256;
    for (std::uint8_t p = 0; p < 16; ++p) {
        standingVoice(0, 0x8000, 0x40, kVolume, p);
        const FrameSink sink = renderFrames(1);
        const std::int32_t left = p == 15 ? scaled(y, 0) : scaled(y, std::max(kVolume - kPanTable[p], 0));
        const std::int32_t right = p == 0 ? scaled(y, 0) : scaled(y, std::max(kVolume - kPanTable[15 - p], 0));
        EXPECT_EQ(sink.left(0), left) << int(p);
        EXPECT_EQ(sink.right(0), right) << int(p);
    }
    // The ends put the voice on one side only; there is no exact centre.
    standingVoice(0, 0x8000, 0x40, 0xFFF, 0);
    FrameSink sink = renderFrames(1);
    EXPECT_EQ(sink.left(0), 16352);
    EXPECT_EQ(sink.right(0), 0);
    standingVoice(0, 0x8000, 0x40, 0xFFF, 15);
    sink = renderFrames(1);
    EXPECT_EQ(sink.left(0), 0);
    EXPECT_EQ(sink.right(0), 16352);
    standingVoice(0, 0x8000, 0x40, 0xFFF, 7);
    sink = renderFrames(1);
    EXPECT_EQ(sink.left(0), scaled(y, 0xFFF - 224));
    EXPECT_EQ(sink.right(0), scaled(y, 0xFFF - 256));
    EXPECT_GT(sink.left(0), sink.right(0));
}

TEST_F(Gf1Voices, FrameSumsActiveVoicesStoppedOrNotAndSaturates) {
    // Three stopped voices at full volume on one side.
    for (std::uint8_t v = 0; v < 3; ++v) standingVoice(v, 0x9000 + 4 * v, 0x40, 0xFFF, 0);
    FrameSink sink = renderFrames(1);
    EXPECT_EQ(sink.left(0), 32767);  // 3 * 16352 saturated
    // Voices at or beyond the active count neither sound nor move.
    standingVoice(1, 0x9004, 0x40, 0x000, 0);
    standingVoice(2, 0x9008, -0x40, 0xFFF, 0);
    standingVoice(25, 0x9010, 0x7F, 0xFFF, 15);
    playVoice(21, 0x9100, 0x9200, 2048, 0x08);
    const std::uint32_t parked = position(21);
    sink = renderFrames(10);
    EXPECT_EQ(sink.left(9), 16352 + 0 - 16352);
    EXPECT_EQ(sink.right(9), -1);  // voice 2's muted side: volume 0 of a negative sample
    EXPECT_EQ(position(21), parked);
    // No clipping between voices: voices 0..3 sum to 65,408, voices 5 and 6
    // bring it back to 0.
    for (std::uint8_t v = 0; v < 4; ++v) standingVoice(v, 0x9000 + 4 * v, 0x40, 0xFFF, 0);
    standingVoice(4, 0x9020, 0, 0xFFF, 0);
    for (std::uint8_t v = 5; v < 7; ++v) standingVoice(v, 0x9030 + 4 * v, -0x80, 0xFFF, 0);
    sink = renderFrames(1);
    EXPECT_EQ(sink.left(0), 4 * 16352 - 2 * 32704);
}

TEST_F(Gf1Voices, SilentWhileDacOffOrLineOutOffButVoicesRun) {
    standingVoice(0, 0xA000, 0x40, 0xFFF, 0);
    playVoice(1, 0xA100, 0xA800, 1024, 0x08);
    bus.set8(gf1::kReset, 0x01);  // DAC off
    FrameSink sink = renderFrames(4);
    EXPECT_EQ(sink.left(3), 0);
    EXPECT_EQ(position(1), (0xA100u + 4) << 9);
    bus.set8(gf1::kReset, 0x07);
    bus.out8(0x240, 0x02);  // line output off
    sink = renderFrames(4);
    EXPECT_EQ(sink.left(3), 0);
    EXPECT_EQ(position(1), (0xA100u + 8) << 9);
    bus.out8(0x240, 0x00);
    sink = renderFrames(1);
    EXPECT_EQ(sink.left(0), 16352);
}

}  // namespace
