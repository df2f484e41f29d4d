// Rendering speed of the card: 20 active voices, all playing looped samples
// with their volume ramps running, reported as virtual seconds of sound per
// second of run time (counter "realtime_x").
//
//   cmake --build build --target bench_gf1 && build/bench/bench_gf1
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../tests/pc/gf1_card_bus.h"
#include "pc/time.h"

namespace {

struct NullSink : pc::AudioSink {
    std::int64_t checksum = 0;
    void audioFrames(std::span<const std::int16_t> interleaved, double) override {
        checksum += interleaved.empty() ? 0 : interleaved.back();
    }
};

// Twenty voices on looped waveforms of different lengths and pitches; each
// ramp loops up and down between two limits, at rate scales 0..3.
void setUpBusyCard(gf1test::CardBus& bus, bool sixteenBit) {
    bus.start(20);
    constexpr std::uint32_t kSampleBytes = 4096;
    std::vector<std::int8_t> wave(kSampleBytes);
    for (std::uint32_t i = 0; i < kSampleBytes; ++i) {
        wave[i] = static_cast<std::int8_t>(std::lround(100.0 * std::sin(i * 0.05) + 20.0 * std::sin(i * 0.71)));
    }
    for (std::uint8_t v = 0; v < 32; ++v) bus.park(v);
    for (std::uint8_t v = 0; v < 20; ++v) {
        const std::uint32_t at = 0x1000 + v * 0x2000u;
        bus.upload(at, wave);
        bus.selectVoice(v);
        const std::uint32_t length = sixteenBit ? 1500u + v * 50u : 3000u + v * 50u;
        bus.setAddress(0x0A, 0x0B, sixteenBit ? at / 2 : at);
        bus.setAddress(0x02, 0x03, sixteenBit ? at / 2 + 10 : at + 10);
        bus.setAddress(0x04, 0x05, sixteenBit ? at / 2 + length : at + length);
        bus.set16(0x01, static_cast<std::uint16_t>(300 + 97 * v));
        bus.set8(0x0C, static_cast<std::uint8_t>(v % 16));
        bus.set8(0x07, 0x40);
        bus.set8(0x08, 0xE0);
        bus.set16(0x09, 0x8000);
        bus.set8(0x06, static_cast<std::uint8_t>((v % 4) << 6 | (1 + v)));
        bus.set8(0x0D, 0x18);  // loop, ping-pong
        bus.set8(0x00, sixteenBit ? 0x0C : 0x08);
    }
}

void renderBusyCard(benchmark::State& state, bool sixteenBit) {
    gf1test::CardBus bus;
    setUpBusyCard(bus, sixteenBit);
    NullSink sink;
    // Drained every 1/70 s as the machine does at each retrace.
    constexpr double kSliceSeconds = 800.0 * 449.0 / 25'175'000.0;
    const pc::Time slice = pc::secondsToTime(kSliceSeconds);
    constexpr int kSlicesPerIteration = 70;
    for (auto _ : state) {
        for (int i = 0; i < kSlicesPerIteration; ++i) {
            bus.now += slice;
            bus.render(sink);
        }
    }
    benchmark::DoNotOptimize(sink.checksum);
    const double virtualSeconds = kSliceSeconds * kSlicesPerIteration * static_cast<double>(state.iterations());
    state.counters["realtime_x"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(bus.card.framesRendered()), benchmark::Counter::kIsRate);
}

void BM_Gf1_20Voices8BitLoopsRamping(benchmark::State& state) { renderBusyCard(state, false); }
void BM_Gf1_20Voices16BitLoopsRamping(benchmark::State& state) { renderBusyCard(state, true); }

}  // namespace

BENCHMARK(BM_Gf1_20Voices8BitLoopsRamping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gf1_20Voices16BitLoopsRamping)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
