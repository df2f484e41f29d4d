// A demonstration of the card through its ports, written to a WAV file: one
// second of a 440 Hz tone, a ramped fade, then a pan sweep from left to right.
// The test reads the file back and checks what it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/outputs/wav.h"
#include "pc/gf1.h"
#include "pc/gf1_card_bus.h"
#include "pc/time.h"
#include "support/scratch_dir.h"
#include "support/wav_file.h"

namespace {

using gf1test::CardBus;

// Hands the card's frames to the WAV writer as the machine would hand them to a host.
struct WavSink : pc::AudioSink {
    host::WavWriter* wav = nullptr;
    pc::AudioRate rate;
    void audioFrames(std::span<const std::int16_t> interleaved, pc::AudioRate r) override {
        wav->append(interleaved, r.nearestHz());
        rate = r;
    }
};

using Wav = testing_support::WavFile;

// Largest |sample| of one channel over frames [from, to).
int peak(const Wav& w, int channel, std::size_t from, std::size_t to) {
    int p = 0;
    for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(int{w.samples[2 * i + channel]}));
    return p;
}

constexpr std::uint32_t kRate = 30870;
constexpr std::uint32_t kWave = 0x1000;
constexpr std::uint16_t kToneFc = 934;  // 934/1024 samples per frame over 64: 439.95 Hz

TEST(Gf1Demo, ToneFadeAndPanSweepIntoAWavFile) {
    const testing_support::ScratchDir dir("gf1-demo");
    const std::string path = (dir / "gf1_demo.wav").string();
    host::WavWriter writer;
    ASSERT_TRUE(writer.open(path));
    WavSink sink;
    sink.wav = &writer;

    CardBus bus;
    bus.start(20);
    for (std::uint8_t v = 0; v < 32; ++v) bus.park(v);
    for (std::uint32_t i = 0; i <= 64; ++i) {
        bus.poke(kWave + i, static_cast<std::uint8_t>(std::lround(100 * std::sin(2 * M_PI * i / 64))));
    }
    bus.selectVoice(0);
    bus.setAddress(0x0A, 0x0B, kWave);
    bus.setAddress(0x02, 0x03, kWave);
    bus.setAddress(0x04, 0x05, kWave + 64);
    bus.set16(0x01, kToneFc);
    bus.set16(0x09, 0xF000);
    bus.set8(0x0C, 7);
    bus.set8(0x00, 0x08);

    // Renders until `seconds`, handing the frames over at each retrace (1/70 s).
    const double retrace = 800.0 * 449.0 / 25'175'000.0;
    double t = 0;
    auto playUntil = [&](double seconds) {
        while (t + retrace < seconds) {
            t += retrace;
            bus.now = pc::secondsToTime(t);
            bus.render(sink);
        }
        t = seconds;
        bus.now = pc::secondsToTime(t);
        bus.render(sink);
    };

    playUntil(1.0);
    // Fade: from 0xF00 down to the floor 0x060, one unit every 8th frame.
    bus.selectVoice(0);
    bus.set8(0x07, 0x06);
    bus.set8(0x08, 0xF0);
    bus.set8(0x06, 0x41);
    bus.set8(0x0D, 0x40);
    playUntil(2.0);
    // Pan sweep: full level again, one pan position every 1/8 s.
    bus.selectVoice(0);
    bus.set8(0x0D, 0x03);
    bus.set16(0x09, 0xF000);
    for (std::uint8_t p = 0; p < 16; ++p) {
        bus.selectVoice(0);
        bus.set8(0x0C, p);
        playUntil(2.0 + (p + 1) / 8.0);
    }
    ASSERT_TRUE(writer.close());

    const Wav w = testing_support::readWavFile(path);
    ASSERT_EQ(w.channels, 2);
    ASSERT_EQ(w.bits, 16);
    ASSERT_EQ(w.rateHz, kRate);
    ASSERT_EQ(w.frames(), 4u * kRate);  // exactly four seconds

    // The tone: peak 100 * 256 at gain 1/2, less pan 7's 224 (left) and 256 (right) units.
    EXPECT_EQ(peak(w, 0, 0, kRate), 25600 * 288 / 1024);
    EXPECT_EQ(peak(w, 1, 0, kRate), 25600 * 256 / 1024);
    int rising = 0;
    for (std::size_t i = 1; i < kRate; ++i) rising += w.samples[2 * (i - 1)] < 0 && w.samples[2 * i] >= 0;
    EXPECT_NEAR(rising, kToneFc / 1024.0 * kRate / 64.0, 1.0);

    // The fade falls every tenth of a second and ends far below the tone.
    int previous = peak(w, 0, 0, kRate);
    for (std::size_t tenth = 0; tenth < 8; ++tenth) {
        const int p = peak(w, 0, kRate + tenth * kRate / 10, kRate + (tenth + 1) * kRate / 10);
        EXPECT_LT(p, previous) << tenth;
        previous = p;
    }
    EXPECT_LT(peak(w, 0, 2 * kRate - kRate / 10, 2 * kRate), 8);  // floor 0x060: about -90 dB

    // The sweep: left only at pan 0, right only at pan 15, balance moving across.
    // Pan position p holds from 2 + p/8 s on; skip two frames at each change.
    auto panFrom = [](std::size_t p) { return 2 * kRate + (p * kRate + 7) / 8 + 2; };
    auto panTo = [](std::size_t p) { return 2 * kRate + ((p + 1) * kRate) / 8; };
    EXPECT_EQ(peak(w, 0, panFrom(0), panTo(0)), 25600 / 2);
    EXPECT_LE(peak(w, 1, panFrom(0), panTo(0)), 1);
    EXPECT_LE(peak(w, 0, panFrom(15), panTo(15)), 1);
    EXPECT_EQ(peak(w, 1, panFrom(15), panTo(15)), 25600 / 2);
    int lastLeft = 1 << 20;
    int lastRight = -1;
    for (std::size_t p = 0; p < 16; ++p) {
        const std::size_t from = panFrom(p);
        const std::size_t to = panTo(p);
        const int l = peak(w, 0, from, to);
        const int r = peak(w, 1, from, to);
        EXPECT_LT(l, lastLeft) << "pan " << p;
        EXPECT_GT(r, lastRight) << "pan " << p;
        lastLeft = l;
        lastRight = r;
    }
}

}  // namespace
