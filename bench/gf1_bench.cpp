// Rendering speed of the card, 20 active voices, reported as virtual seconds
// of sound per second of run time (counter "realtime_x") and voice-frames per
// second ("voice_frames"): all voices playing looped samples with their volume
// ramps running, and the song's mix (8 voices playing, 4 of them ramping, 12
// parked at volume 0), once with the path the CPU picks and once per path.
//
//   cmake --build build --target bench_gf1 && build/bench/bench_gf1
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../tests/pc/gf1_card_bus.h"
#include "pc/gf1_mix.h"
#include "pc/gf1_regs.h"
#include "pc/time.h"

namespace {

struct NullSink : pc::AudioSink {
    std::int64_t checksum = 0;
    void audioFrames(std::span<const std::int16_t> interleaved, pc::AudioRate) override {
        checksum += interleaved.empty() ? 0 : interleaved.back();
    }
};

using namespace pc::gf1;

// Voices 0..playing-1 on looped waveforms of different lengths and pitches,
// the first `ramping` of them with a ramp looping up and down between two
// limits at rate scales 0..3; the rest of the 20 parked.
void setUpCard(gf1test::CardBus& bus, bool sixteenBit, std::uint8_t playing, std::uint8_t ramping) {
    bus.start(20);
    constexpr std::uint32_t kSampleBytes = 4096;
    std::vector<std::int8_t> wave(kSampleBytes);
    for (std::uint32_t i = 0; i < kSampleBytes; ++i) {
        wave[i] = static_cast<std::int8_t>(std::lround(100.0 * std::sin(i * 0.05) + 20.0 * std::sin(i * 0.71)));
    }
    for (std::uint8_t v = 0; v < 32; ++v) bus.park(v);
    for (std::uint8_t v = 0; v < playing; ++v) {
        const std::uint32_t at = 0x1000 + v * 0x2000u;
        bus.upload(at, wave);
        bus.selectVoice(v);
        const std::uint32_t length = sixteenBit ? 1500u + v * 50u : 3000u + v * 50u;
        bus.setAddress(kPositionHigh, kPositionLow, sixteenBit ? at / 2 : at);
        bus.setAddress(kStartHigh, kStartLow, sixteenBit ? at / 2 + 10 : at + 10);
        bus.setAddress(kEndHigh, kEndLow, sixteenBit ? at / 2 + length : at + length);
        bus.set16(kFrequency, static_cast<std::uint16_t>(300 + 97 * v));
        bus.set8(kPan, static_cast<std::uint8_t>(v % 16));
        bus.set8(kRampStart, 0x40);
        bus.set8(kRampEnd, 0xE0);
        bus.set16(kVolume, 0x8000);
        bus.set8(kRampRate, static_cast<std::uint8_t>((v % 4) << 6 | (1 + v)));
        bus.set8(kRampControl, v < ramping ? kLoopBit | kBidirectionalBit : kHalted);
        bus.set8(kVoiceControl, sixteenBit ? kLoopBit | kSixteenBitBit : kLoopBit);
    }
}

struct Shape {
    bool sixteenBit;
    std::uint8_t playing;
    std::uint8_t ramping;
};
constexpr Shape kBusy8{false, 20, 20};
constexpr Shape kBusy16{true, 20, 20};
constexpr Shape kSong{false, 8, 4};

void renderCard(benchmark::State& state, Shape shape, const pc::gf1mix::Mixer* path = nullptr) {
    gf1test::CardBus bus;
    if (path) bus.card.useMixer(*path);
    state.SetLabel(bus.card.mixer().name);
    setUpCard(bus, shape.sixteenBit, shape.playing, shape.ramping);
    NullSink sink;
    // Drained every 1/70 s as the machine does at each retrace.
    constexpr double kSliceSeconds = 800.0 * 449.0 / 25'175'000.0;
    const pc::Time slice = pc::secondsToTime(kSliceSeconds);
    constexpr int kSlicesPerIteration = 70;
    const std::uint64_t framesBefore = bus.card.framesRendered();
    for (auto _ : state) {
        for (int i = 0; i < kSlicesPerIteration; ++i) {
            bus.now += slice;
            bus.render(sink);
        }
    }
    benchmark::DoNotOptimize(sink.checksum);
    const double virtualSeconds = kSliceSeconds * kSlicesPerIteration * static_cast<double>(state.iterations());
    const auto frames = static_cast<double>(bus.card.framesRendered() - framesBefore);
    state.counters["realtime_x"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
    state.counters["voice_frames"] = benchmark::Counter(frames * bus.card.activeVoices(), benchmark::Counter::kIsRate);
}

void BM_Gf1_20Voices8BitLoopsRamping(benchmark::State& state) { renderCard(state, kBusy8); }
void BM_Gf1_20Voices16BitLoopsRamping(benchmark::State& state) { renderCard(state, kBusy16); }
void BM_Gf1_20VoicesAsTheSong(benchmark::State& state) { renderCard(state, kSong); }

// The same per mixing path (argument: its place in the table), to compare them.
void BM_Gf1_PathAsTheSong(benchmark::State& state) {
    const auto paths = pc::gf1mix::mixers();
    const pc::gf1mix::Mixer* path = paths[static_cast<std::size_t>(state.range(0))];
    if (!path->available()) {
        state.SkipWithError("this CPU does not run the path");
        return;
    }
    renderCard(state, kSong, path);
}
void BM_Gf1_PathBusy8Bit(benchmark::State& state) {
    const pc::gf1mix::Mixer* path = pc::gf1mix::mixers()[static_cast<std::size_t>(state.range(0))];
    if (!path->available()) {
        state.SkipWithError("this CPU does not run the path");
        return;
    }
    renderCard(state, kBusy8, path);
}

}  // namespace

BENCHMARK(BM_Gf1_20Voices8BitLoopsRamping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gf1_20Voices16BitLoopsRamping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gf1_20VoicesAsTheSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gf1_PathAsTheSong)
    ->DenseRange(0, static_cast<int>(pc::gf1mix::mixers().size()) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gf1_PathBusy8Bit)
    ->DenseRange(0, static_cast<int>(pc::gf1mix::mixers().size()) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
