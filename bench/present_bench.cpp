// What the window's CPU does for each picture it presents: the frame to
// 32-bit pixels, and those enlarged to the window's size with each filter
// (the software renderer's path: 960x720 at --scale 3, 1440x1080 full screen
// on 1920x1080, 1280x960 with --integer-scale).
//
//   cmake --build build --target bench_present && build/bench/bench_present
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/present/colour.h"
#include "host/present/scaler.h"

namespace {

// A picture whose neighbours all differ, so no shortcut through equal pixels helps.
std::vector<std::uint8_t> busyPicture() {
    std::vector<std::uint8_t> p(320 * 200 * 4);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 37 + i / 1280 * 11);
    return p;
}

void BM_Present_Scale(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto filter = static_cast<host::Filter>(state.range(2));
    const std::vector<std::uint8_t> picture = busyPicture();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    host::PictureScaler scaler(4, w, h, filter);
    for (auto _ : state) {
        scaler.scale(picture.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w * h * 4);
}

void BM_Present_FrameToXrgb(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(64000), dac(768);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<std::uint8_t>(i % 64);
    const pc::Frame frame{pixels, dac, 0x13, 1, 0};
    std::vector<std::uint32_t> out(64000);
    for (auto _ : state) {
        host::frameToXrgb(frame, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

constexpr int kNearest = static_cast<int>(host::Filter::Nearest), kSharp = static_cast<int>(host::Filter::Sharp),
              kSmooth = static_cast<int>(host::Filter::Smooth);

}  // namespace

BENCHMARK(BM_Present_Scale)
    ->ArgNames({"w", "h", "filter"})
    ->Args({960, 720, kSharp})
    ->Args({1440, 1080, kSharp})
    ->Args({1280, 960, kSharp})
    ->Args({1440, 1080, kSmooth})
    ->Args({1440, 1080, kNearest})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_FrameToXrgb)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
