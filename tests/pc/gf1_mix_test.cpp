// Every mixing path this CPU runs against the scalar loop: the same random
// voices must give the same frames, bit for bit, and leave the same registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pc/gf1.h"
#include "pc/gf1_card_bus.h"
#include "pc/gf1_mix.h"
#include "pc/gf1_regs.h"

namespace {

using namespace pc::gf1;
using gf1test::CardBus;
using gf1test::FrameSink;

constexpr std::uint32_t kSampleArea = 0x4000;  // 16 KiB of noise and waves at the bottom of DRAM
constexpr std::uint32_t kTopArea = kDramBytes - 0x400;  // and a little at the top, where k + 1 wraps

// One register write, to apply the same state to two cards.
struct Write {
    std::uint8_t voice;
    std::uint8_t reg;
    std::uint16_t value;
    bool wide;
};

std::vector<std::int8_t> randomBytes(std::mt19937& rng, std::size_t n) {
    std::vector<std::int8_t> bytes(n);
    std::uniform_int_distribution<int> any(-128, 127);
    for (std::size_t i = 0; i < n; ++i) {
        // Stretches of full-scale noise and of a slow ramp, so sums both clip and stay small.
        bytes[i] = (i / 512) % 2 ? static_cast<std::int8_t>(any(rng)) : static_cast<std::int8_t>((i % 256) - 128);
    }
    return bytes;
}

// A voice somewhere in one of the two areas, playing with any loop mode in
// either direction, 8 or 16 bits, its ramp running, looping or stopped at any
// rate, any pan. Increments reach beyond two bytes a frame.
std::vector<Write> randomVoice(std::mt19937& rng, std::uint8_t v) {
    auto pick = [&rng](std::uint32_t lo, std::uint32_t hi) {
        return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
    };
    const bool sixteen = pick(0, 3) == 0;
    const bool top = pick(0, 5) == 0;
    // 16-bit addresses count samples: A lies at byte (A & C0000h) | (A & 1FFFFh) << 1.
    const std::uint32_t lo = sixteen ? (top ? 0xDFE00 : 0x8) : (top ? kTopArea : 0x10);
    const std::uint32_t hi =
        sixteen ? (top ? 0xDFFFF : kSampleArea / 2 - 8) : (top ? kDramBytes - 1 : kSampleArea - 0x10);
    const std::uint32_t start = pick(lo, hi - 8);
    const std::uint32_t end = pick(start + 1, std::min(hi, start + pick(8, 3000)));
    const std::uint32_t position = pick(start, end) << 9 | pick(0, 511);

    std::vector<Write> w;
    auto set8 = [&](std::uint8_t reg, std::uint8_t value) { w.push_back({v, reg, value, false}); };
    auto set16 = [&](std::uint8_t reg, std::uint16_t value) { w.push_back({v, reg, value, true}); };
    auto address = [&](std::uint8_t high, std::uint8_t low, std::uint32_t fixed) {
        set16(high, static_cast<std::uint16_t>(fixed >> 16));
        set16(low, static_cast<std::uint16_t>(fixed));
    };
    address(kStartHigh, kStartLow, start << 9);
    address(kEndHigh, kEndLow, end << 9);
    address(kPositionHigh, kPositionLow, position);
    const std::uint32_t frequency = pick(0, 9) == 0 ? pick(2048, 8000) : pick(0, 2100);
    set16(kFrequency, static_cast<std::uint16_t>(frequency));
    set8(kPan, static_cast<std::uint8_t>(pick(0, 15)));
    const std::uint8_t rampLow = static_cast<std::uint8_t>(pick(0, 0xF0));
    set8(kRampStart, rampLow);
    set8(kRampEnd, static_cast<std::uint8_t>(pick(rampLow, 0xFF)));
    set16(kVolume, static_cast<std::uint16_t>(pick(rampLow << 4u, 0xFFF) << 4));
    set8(kRampRate, static_cast<std::uint8_t>(pick(0, 3) << 6 | pick(0, 63)));
    const std::uint8_t rampModes[] = {kHalted,        0,
                                      kLoopBit,       kLoopBit | kBidirectionalBit,
                                      kDecreasingBit, kLoopBit | kBidirectionalBit | kDecreasingBit,
                                      kRolloverBit};
    set8(kRampControl, rampModes[pick(0, std::size(rampModes) - 1)]);
    const std::uint8_t voiceModes[] = {kHalted,
                                       0,
                                       kLoopBit,
                                       kLoopBit | kBidirectionalBit,
                                       kLoopBit | kDecreasingBit,
                                       kLoopBit | kBidirectionalBit | kDecreasingBit,
                                       kDecreasingBit,
                                       kIrqEnableBit};
    set8(kVoiceControl,
         static_cast<std::uint8_t>(voiceModes[pick(0, std::size(voiceModes) - 1)] | (sixteen ? kSixteenBitBit : 0)));
    return w;
}

struct Scenario {
    unsigned activeVoices;
    std::vector<Write> writes;
};

Scenario randomScenario(std::uint32_t seed) {
    std::mt19937 rng(seed);
    Scenario s;
    s.activeVoices = std::uniform_int_distribution<unsigned>(kMinActiveVoices, kVoices)(rng);
    for (unsigned v = 0; v < s.activeVoices; ++v) {
        const auto voice = randomVoice(rng, static_cast<std::uint8_t>(v));
        s.writes.insert(s.writes.end(), voice.begin(), voice.end());
    }
    return s;
}

void setUp(CardBus& bus, const Scenario& s, const std::vector<std::int8_t>& low, const std::vector<std::int8_t>& top) {
    bus.start(s.activeVoices);
    for (std::uint8_t v = 0; v < kVoices; ++v) bus.park(v);
    bus.upload(0, low);
    bus.upload(kTopArea, top);
    for (const Write& w : s.writes) {
        bus.selectVoice(w.voice);
        w.wide ? bus.set16(w.reg, w.value) : bus.set8(w.reg, static_cast<std::uint8_t>(w.value));
    }
}

// Renders in uneven slices, so runs start and end anywhere in a block.
FrameSink play(CardBus& bus) {
    FrameSink sink;
    constexpr std::uint64_t kSlices[] = {1, 7, 300, 1024, 1500, 33, 2048, 999};
    for (std::uint64_t frames : kSlices) {
        bus.advanceFrames(frames);
        bus.render(sink);
    }
    return sink;
}

TEST(Gf1MixingPaths, EveryPathMatchesTheScalarLoopOnRandomVoices) {
    std::mt19937 dataRng(7);
    const auto low = randomBytes(dataRng, kSampleArea);
    const auto top = randomBytes(dataRng, kDramBytes - kTopArea);
    unsigned compared = 0;
    for (const pc::gf1mix::Mixer* path : pc::gf1mix::mixers()) {
        if (!path->available() || path == &pc::gf1mix::kScalarMixer) continue;
        ++compared;
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            const Scenario s = randomScenario(seed);
            CardBus scalar;
            CardBus fast;
            scalar.card.useMixer(pc::gf1mix::kScalarMixer);
            fast.card.useMixer(*path);
            setUp(scalar, s, low, top);
            setUp(fast, s, low, top);
            const FrameSink expected = play(scalar);
            const FrameSink got = play(fast);
            ASSERT_EQ(expected.samples.size(), got.samples.size());
            for (std::size_t i = 0; i < expected.samples.size(); ++i) {
                ASSERT_EQ(expected.samples[i], got.samples[i])
                    << path->name << ", seed " << seed << ": frame " << i / 2 << (i % 2 ? " right" : " left");
            }
            for (unsigned v = 0; v < kVoices; ++v) {
                const pc::Gf1Voice& a = scalar.card.voice(v);
                const pc::Gf1Voice& b = fast.card.voice(v);
                EXPECT_EQ(a.position, b.position) << path->name << ", seed " << seed << ", voice " << v;
                EXPECT_EQ(a.volume, b.volume) << path->name << ", seed " << seed << ", voice " << v;
                EXPECT_EQ(a.control.toByte(), b.control.toByte()) << path->name << ", seed " << seed << ", voice " << v;
                EXPECT_EQ(a.rampControl.toByte(), b.rampControl.toByte()) << path->name << ", seed " << seed;
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "this CPU runs only the scalar loop";
}

// The fastest path the CPU runs is what a card uses unless told otherwise.
TEST(Gf1MixingPaths, ACardStartsOnTheFirstPathTheCpuRuns) {
    const auto all = pc::gf1mix::mixers();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), &pc::gf1mix::kScalarMixer) << "the scalar loop is the last resort";
    const pc::gf1mix::Mixer* first = nullptr;
    for (const pc::gf1mix::Mixer* m : all) {
        if (m->available()) {
            first = m;
            break;
        }
    }
    pc::Gf1 card;
    EXPECT_EQ(&card.mixer(), first);
}

}  // namespace
