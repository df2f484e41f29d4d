// The frame clock: lazy rendering on exact frames, reset, rate changes, and
// no drift over long runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/gf1.h"
#include "pc/gf1_card_bus.h"
#include "pc/gf1_regs.h"
#include "pc/time.h"

namespace {

namespace gf1 = pc::gf1;

using gf1test::CardBus;
using gf1test::FrameSink;

// Remembers each hand-over separately.
struct CallSink : pc::AudioSink {
    // frames counts stereo pairs, not single samples. Keeping one entry per hand-over lets a test
    // see where the card splits its output, which a sink that joins all samples would hide.
    struct Call {
        std::size_t frames;
        pc::AudioRate rate;
    };
    std::vector<Call> calls;
    void audioFrames(std::span<const std::int16_t> interleaved, pc::AudioRate rate) override {
        // The span interleaves left and right, so half its length is the number of frames.
        calls.push_back({interleaved.size() / 2, rate});
    }
};

// The rate as the card states it: exact, compared as a fraction, rounded
// halves up only where a whole number is wanted.
TEST(Gf1Rate, StatedAsTheClockOverTheVoicesComparedAsAFraction) {
    // 617400 / 16 is 38587.5 and must round up to 38588; 617400 / 27 is about 22866.67 and gives
    // 22867.
    struct Case {
        pc::AudioRate rate;
        double hz;
        std::uint32_t nearest;
    } cases[] = {
        {{617400, 20}, 30870.0, 30870}, {{617400, 14}, 44100.0, 44100},       {{617400, 32}, 19293.75, 19294},
        {{617400, 16}, 38587.5, 38588}, {{617400, 27}, 617400.0 / 27, 22867},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate.divisor);
        EXPECT_DOUBLE_EQ(c.rate.hz(), c.hz);
        EXPECT_EQ(c.rate.nearestHz(), c.nearest);
    }
    // Equality works across different divisors: 617400 * 1 equals 30870 * 20. A rounded rate is
    // not equal to the exact one, since 19294 * 32 is 617408, not 617400.
    EXPECT_EQ((pc::AudioRate{617400, 20}), (pc::AudioRate{30870, 1}));
    EXPECT_FALSE((pc::AudioRate{617400, 20}) == (pc::AudioRate{30871, 1}));
    EXPECT_FALSE((pc::AudioRate{617400, 32}) == (pc::AudioRate{19294, 1}));
}

// Time of frame m when 20 voices have been active since time 0. It no longer fits the card once
// the voice count changes, because that restarts the clock.
pc::Time frameAt20(std::uint64_t m) { return pc::periodicEventTime(0, m, 20, 617'400); }

class Gf1Timing : public ::testing::Test {
protected:
    // Leaves voice 0 standing still on a constant level. Both the byte and its neighbour are 0x40,
    // so interpolation gives 0x40 * 256 = 16384, and full volume scales that by 511/512 to 16352.
    // Pan 0 puts it all on the left.
    void SetUp() override {
        bus.start(20);  // at time 0: the frame count starts here
        for (std::uint8_t v = 0; v < 32; ++v) bus.park(v);
        bus.poke(0x2000, 0x40);
        bus.poke(0x2001, 0x40);
        bus.selectVoice(0);
        bus.setAddress(gf1::kPositionHigh, gf1::kPositionLow, 0x2000);
        bus.set16(gf1::kVolume, 0xFFF0);
        bus.set8(gf1::kPan, 0);
    }
    CardBus bus;
};

TEST_F(Gf1Timing, WritesLandOnTheirExactFrames) {
    // Halfway between frames 100 and 101: frame 101 is the first at half volume.
    bus.now = (frameAt20(100) + frameAt20(101)) / 2;
    // The write has to bring the card up to frame 100 before it changes the volume, otherwise
    // earlier frames would get the new value.
    bus.selectVoice(0);
    bus.set16(gf1::kVolume, 0xF000);
    // Exactly at frame 250: that frame is already out, 251 has the new pan.
    bus.now = frameAt20(250);
    bus.set8(gf1::kPan, 15);
    bus.now = frameAt20(400);
    FrameSink sink;
    bus.render(sink);
    // This is the first sink the card sees, so the frames due before the two writes must still be
    // handed over here.
    ASSERT_EQ(sink.frames(), 400u);
    for (std::size_t i = 0; i < 400; ++i) {
        // Index i holds frame i + 1: indices 0 to 99 are frames 1 to 100 at full volume, 100 to
        // 249 are frames 101 to 250 at half, and the rest sound on the right only.
        const std::int16_t left = i < 100 ? 16352 : i < 250 ? 8192 : 0;
        const std::int16_t right = i < 250 ? 0 : 8192;
        ASSERT_EQ(sink.left(i), left) << "frame " << i + 1;
        ASSERT_EQ(sink.right(i), right) << "frame " << i + 1;
    }
    EXPECT_EQ(bus.card.framesRendered(), 400u);
}

// A byte poked under a voice is heard from the frame after the poke; the DRAM
// address set earlier, between other frames, changes nothing by itself.
TEST_F(Gf1Timing, PokesLandOnTheirExactFrames) {
    bus.now = frameAt20(100) + 1;
    bus.setDramAddress(0x2000);
    bus.now = (frameAt20(200) + frameAt20(201)) / 2;
    bus.out8(static_cast<std::uint16_t>(bus.base + gf1::kDramDataPort),
             0x20);  // half the sample the voice holds at 0x2000
    bus.poke(0x2001, 0x20);
    bus.now = frameAt20(300);
    FrameSink sink;
    bus.render(sink);
    ASSERT_EQ(sink.frames(), 300u);
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(sink.left(i), i < 200 ? 16352 : 8176) << "frame " << i + 1;
}

TEST_F(Gf1Timing, RenderingIsTheSameHoweverOftenItIsAskedFor) {
    bus.poke(0x3000, 0x10);
    for (std::uint32_t i = 0; i < 64; ++i) bus.poke(0x3000 + i, static_cast<std::uint8_t>(i * 7));
    bus.selectVoice(1);
    bus.setAddress(gf1::kPositionHigh, gf1::kPositionLow, 0x3000);
    bus.setAddress(gf1::kStartHigh, gf1::kStartLow, 0x3000);
    bus.setAddress(gf1::kEndHigh, gf1::kEndLow, 0x303F);
    bus.set16(gf1::kFrequency, 3333);
    bus.set16(gf1::kVolume, 0xE000);
    bus.set8(gf1::kRampStart, 0x80);
    bus.set8(gf1::kRampEnd, 0xF0);
    bus.set8(gf1::kRampRate, 0x45);
    bus.set8(gf1::kRampControl, 0x18);
    bus.set8(gf1::kVoiceControl, 0x08);
    CardBus twin;
    // Copy only after all the setup writes and before any frame is due, so that both cards start
    // from identical state.
    twin.card = bus.card;  // same state, rendered in one go
    FrameSink oneGo;
    twin.now = frameAt20(3000);
    twin.render(oneGo);
    FrameSink pieces;
    // The steps are uneven, with stops at 1, 3, 7, 15, 31, 63, 90 and so on, so the render calls
    // fall at varied points of the loop and the ramp.
    for (std::uint64_t m = 1; m <= 3000; m += 1 + m % 37) {
        bus.now = frameAt20(m);
        bus.render(pieces);
    }
    // The loop can step past 3000 without stopping on it, so this call fetches the remaining
    // frames.
    bus.now = frameAt20(3000);
    bus.render(pieces);
    EXPECT_EQ(pieces.samples, oneGo.samples);
}

// Twenty voices on loops of every kind with ramps looping at every rate
// scale and across the whole volume range: rendered a frame at a time (each
// frame under the full rules) it gives the same samples as in one go.
TEST(Gf1Render, BusyCardFrameByFrameEqualsOneGo) {
    CardBus bus;
    bus.start(20);
    for (std::uint8_t v = 0; v < 32; ++v) bus.park(v);
    for (std::uint32_t i = 0; i < 0x800; ++i) {
        bus.poke(0x1000 + i, static_cast<std::uint8_t>((i * 37) ^ (i >> 3) * 11));
    }
    // In order: forward loop, ping-pong, backward loop, ping-pong starting downwards, and a
    // forward loop over 16-bit samples. Indexing by v % 5 gives each kind to four voices.
    const std::uint8_t controls[] = {0x08, 0x18, 0x48, 0x58, 0x0C};
    for (std::uint8_t v = 0; v < 20; ++v) {
        bus.selectVoice(v);
        const std::uint32_t start = 0x1000 + 16 * v;
        // The shortest loop is 200 samples long, so an offset of 40 begins inside every loop.
        bus.setAddress(gf1::kPositionHigh, gf1::kPositionLow, start + 40);
        bus.setAddress(gf1::kStartHigh, gf1::kStartLow, start);
        bus.setAddress(gf1::kEndHigh, gf1::kEndLow, start + 200 + 13 * v);
        // 1024 is one sample per frame, so the voices run from about 0.17 to 4.08 samples per
        // frame.
        bus.set16(gf1::kFrequency, static_cast<std::uint16_t>(170 + 211 * v));
        bus.set8(gf1::kPan, static_cast<std::uint8_t>(v % 16));
        bus.set8(gf1::kRampStart, static_cast<std::uint8_t>(v % 3 == 0 ? 0x00 : 0x30));
        bus.set8(gf1::kRampEnd, static_cast<std::uint8_t>(v % 2 == 0 ? 0xFF : 0xC8));
        // Volumes run from 0x400 to 0xF22. Voices 15, 17 and 19 begin above their ramp end of
        // 0xC8, which covers ramps that start outside their bounds.
        bus.set16(gf1::kVolume, static_cast<std::uint16_t>((0x400 + 150 * v) << 4));
        // The top two bits select the scale and the low six the step. Adding 1 after the modulo
        // keeps the step within 1 to 63, so no ramp stands still.
        bus.set8(gf1::kRampRate, static_cast<std::uint8_t>((v % 4) << 6 | (1 + (17 * v) % 63)));
        bus.set8(gf1::kRampControl, v % 5 == 4 ? 0x08 : 0x18);
        bus.set8(gf1::kVoiceControl, controls[v % 5]);
    }
    CardBus twin;
    twin.card = bus.card;
    constexpr std::uint64_t kFrames = 20000;
    FrameSink oneGo;
    twin.now = frameAt20(kFrames);
    twin.render(oneGo);
    FrameSink single;
    for (std::uint64_t m = 1; m <= kFrames; ++m) {
        bus.now = frameAt20(m);
        bus.render(single);
    }
    ASSERT_EQ(single.frames(), kFrames);
    EXPECT_EQ(single.samples, oneGo.samples);
    // The final state is compared too, because a difference in position, volume or control might
    // not have reached the samples yet.
    for (unsigned v = 0; v < 20; ++v) {
        EXPECT_EQ(bus.card.voice(v).position, twin.card.voice(v).position) << v;
        EXPECT_EQ(bus.card.voice(v).volume, twin.card.voice(v).volume) << v;
        EXPECT_EQ(bus.card.voice(v).control.toByte(), twin.card.voice(v).control.toByte()) << v;
    }
}

// Voice 1 advances one sample per frame and so measures how many frames moved the voices. Reset
// covers frames 101 to 200, which still count as output but must not advance it.
TEST_F(Gf1Timing, FramesRunAsSilenceDuringResetAndNothingMoves) {
    bus.selectVoice(1);
    bus.setAddress(gf1::kPositionHigh, gf1::kPositionLow, 0x4000);
    bus.setAddress(gf1::kEndHigh, gf1::kEndLow, 0x8000);
    bus.set16(gf1::kFrequency, 1024);
    bus.set8(gf1::kVoiceControl, 0x00);
    bus.now = frameAt20(100);
    bus.set8(gf1::kReset, 0);
    bus.now = frameAt20(200);
    bus.set8(gf1::kReset, 7);
    bus.selectVoice(1);
    // The low position register has seven whole-sample bits above nine fraction bits, so the shift
    // leaves the address modulo 128: 100 here, and 200 & 0x7F = 72 at the end.
    EXPECT_EQ(bus.read16(gf1::readNumber(gf1::kPositionLow)) >> 9, (0x4000 + 100) & 0x7F);
    bus.now = frameAt20(300);
    FrameSink sink;
    bus.render(sink);
    ASSERT_EQ(sink.frames(), 300u);
    // Index 99 is frame 100, the last before the reset; index 200 is frame 201, the first after
    // it.
    EXPECT_EQ(sink.left(99), 16352);
    for (std::size_t i = 100; i < 200; ++i) ASSERT_EQ(sink.left(i), 0) << i;
    EXPECT_EQ(sink.left(200), 16352);
    bus.selectVoice(1);
    EXPECT_EQ(bus.read16(gf1::readNumber(gf1::kPositionLow)) >> 9, (0x4000 + 200) & 0x7F);
}

TEST_F(Gf1Timing, ResetRestartsTheFrameCounterOfTheSlowRamps) {
    bus.now = frameAt20(1000);
    bus.set8(gf1::kReset, 0);
    bus.set8(gf1::kReset, 7);
    bus.selectVoice(0);
    bus.set8(gf1::kRampStart, 0x00);
    bus.set8(gf1::kRampEnd, 0xFF);
    bus.set16(gf1::kVolume, 0x1000);
    bus.set8(gf1::kRampRate, 0x41);  // scale 1: voice 0 steps when the counter is 7 mod 8
    bus.set8(gf1::kRampControl, 0x00);
    // With the counter restarted after frame 1000, frame 1001 sees 0 and frame 1008 sees 7. The
    // volume therefore holds through frame 1007 and rises by one step at 1008.
    bus.now = frameAt20(1007);
    EXPECT_EQ(bus.read16(gf1::readNumber(gf1::kVolume)) >> 4, 0x100);
    bus.now = frameAt20(1008);
    EXPECT_EQ(bus.read16(gf1::readNumber(gf1::kVolume)) >> 4, 0x101);
}

TEST_F(Gf1Timing, NewVoiceCountRestartsTheClockAtItsRate) {
    bus.selectVoice(0);
    // The end lies far beyond the roughly 74,000 samples played in this test, so the voice never
    // reaches it.
    bus.setAddress(gf1::kEndHigh, gf1::kEndLow, 0x80000);
    bus.set16(gf1::kFrequency, 1024);
    bus.set8(gf1::kVoiceControl, 0x00);
    const pc::Time quarter = pc::secondsToTime(0.25);
    bus.now = quarter;
    // The low five bits hold the voice count minus one: 0x0D is 13, hence 14 voices.
    bus.set8(gf1::kActiveVoices, 0xCD);  // 14 voices: 44,100 frames per second
    // The exact product is 7717.5. The unfinished half frame is dropped, and the first new frame
    // comes one full new period after the write.
    EXPECT_EQ(bus.card.framesRendered(), 7717u);  // 0.25 s * 30,870
    EXPECT_EQ(bus.card.frameTime(1), quarter + pc::periodicEventTime(0, 1, 14, 617'400));
    bus.now = pc::secondsToTime(0.75);
    CallSink sink;
    bus.card.renderUntil(bus.now, sink);
    // Frames made before the change keep their old rate, so one render call yields two hand-overs:
    // 7717 frames at the first rate, then 0.5 s * 44,100 = 22,050 at the second.
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].frames, 7717u);
    EXPECT_EQ(sink.calls[0].rate, (pc::AudioRate{617400, 20}));
    EXPECT_EQ(sink.calls[1].frames, 22050u);
    EXPECT_EQ(sink.calls[1].rate, (pc::AudioRate{617400, 14}));
    // One sample per frame whatever the rate.
    bus.selectVoice(0);
    // The high register supplies 13 bits above the low register's 16; dropping nine fraction bits
    // leaves the sample address.
    const std::uint32_t position = static_cast<std::uint32_t>(bus.read16(gf1::readNumber(gf1::kPositionHigh)) & 0x1FFF)
                                       << 16 |
                                   bus.read16(gf1::readNumber(gf1::kPositionLow));
    EXPECT_EQ(position >> 9, 0x2000u + 7717 + 22050);
    // Writing the same count again changes nothing.
    bus.set8(gf1::kActiveVoices, 0xCD);
    bus.now = pc::secondsToTime(1.75);
    sink.calls.clear();
    bus.card.renderUntil(bus.now, sink);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].frames, 44100u);
}

TEST(Gf1Clock, NoDriftOverAnHour) {
    CardBus bus;  // held in reset: silent frames, cheap to make
    // 0x13 is 19, so 20 voices and 30,870 frames per second.
    bus.set8(gf1::kActiveVoices, 0xD3);
    CallSink sink;
    std::uint64_t frames = 0;
    for (int minute = 1; minute <= 60; ++minute) {
        // Each time stamp is computed from the minute number, so the test adds no rounding error
        // of its own to the card's clock.
        bus.now = pc::secondsToTime(60.0 * minute);
        bus.card.renderUntil(bus.now, sink);
        for (const auto& call : sink.calls) frames += call.frames;
        sink.calls.clear();
    }
    // The count must match exactly, 111,132,000 frames; a period rounded once and then added up
    // would drift away from it.
    EXPECT_EQ(frames, 3600u * 30870u);
    EXPECT_EQ(bus.card.framesRendered(), 3600u * 30870u);
    // An earlier time stamp renders nothing.
    bus.card.renderUntil(pc::secondsToTime(10.0), sink);
    // The list was cleared after the last minute, so even a hand-over of zero frames would show
    // here.
    EXPECT_TRUE(sink.calls.empty());
}

}  // namespace
