// The song as a listener hears it: the first two minutes of the show's line
// output, measured as a meter and a spectrum would (support/mix_measure.h),
// hold the floors a mix needs to carry on small speakers as well as large
// ones, and the jump back to the theme does not stand out as a click.
//
//   oddball --headless --key-at 120 --wav song.wav
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "host/app/cli.h"
#include "support/bounded_run.h"
#include "support/mix_measure.h"
#include "support/scratch_dir.h"
#include "support/wav_file.h"

namespace {

constexpr double kSeconds = 120.0;
constexpr std::uint32_t kRateHz = 30870;

struct Rendered {
    testing_support::WavFile wav;
    std::map<int, double> positionSeconds;  // when each row counter value was reached
};

// The show with a key at 120 s, as the command above renders it; once.
const Rendered& rendered() {
    static const Rendered r = [] {
        Rendered out;
        const testing_support::ScratchDir dir("song-mix");
        host::Config config;
        config.headless = true;
        config.keyAtSeconds = kSeconds;
        config.wavPath = (dir / "song.wav").string();
        config.tracePath = (dir / "trace.txt").string();
        const auto run = testing_support::runHeadlessBounded(config, {}, kSeconds + 10);
        EXPECT_EQ(run.exitCode, 0) << run.problems;
        out.wav = testing_support::readWavFile(config.wavPath);
        std::ifstream trace(config.tracePath);
        for (std::string line; std::getline(trace, line);) {
            std::istringstream in(line);
            double seconds = 0;
            std::string event;
            int position = 0;
            if (in >> seconds >> event >> position && event == "position") out.positionSeconds[position] = seconds;
        }
        return out;
    }();
    return r;
}

TEST(SongMix, FirstTwoMinutesKeepTheFloors) {
    const Rendered& r = rendered();
    ASSERT_EQ(r.wav.rateHz, kRateHz);
    const std::size_t frames = std::size_t(kSeconds * kRateHz);
    ASSERT_GE(r.wav.frames(), frames);
    const testing_support::MixFigures m =
        testing_support::measureMix(std::span(r.wav.samples.data(), 2 * frames), kRateHz);
    RecordProperty("belowHz60Permille", int(m.belowHz60Share * 1000));
    RecordProperty("belowHz120Permille", int(m.belowHz120Share * 1000));
    RecordProperty("highPermille", int(m.highShare * 1000));
    RecordProperty("centroidHz", int(m.centroidHz));
    RecordProperty("correlationPermille", int(m.correlation * 1000));
    RecordProperty("peakCentiDb", int(m.peakDbfs * 100));
    RecordProperty("rmsCentiDb", int(m.rmsDbfs * 100));
    EXPECT_LE(m.belowHz120Share, 0.18) << "the bass and the kick boom";
    EXPECT_LE(m.belowHz60Share, 0.02) << "the bass or the kick reaches below 60 Hz";
    EXPECT_GE(m.highShare, 0.06) << "too little between 2 and 8 kHz: no bite from the lead, the snare and the hats";
    EXPECT_GE(m.centroidHz, 600) << "the mix is dull";
    EXPECT_LE(m.correlation, 0.75) << "the two sides are too alike: a narrow image";
    EXPECT_GE(m.correlation, 0.3) << "the two sides hardly share anything: what is panned away gets lost";
    EXPECT_LE(m.peakDbfs, -1.0);
    EXPECT_EQ(m.fullScaleSamples, 0u) << "samples at full scale: the mix clips";
    EXPECT_GE(m.rmsDbfs, -17.0) << "too quiet";
    EXPECT_LE(m.rmsDbfs, -13.0) << "too loud";
}

// The largest step between neighbouring samples over the first 5 ms from the
// frame at `seconds`.
int stepAfter(const testing_support::WavFile& wav, double seconds) {
    const std::size_t from = std::size_t(seconds * wav.rateHz), to = from + wav.rateHz / 200;
    int step = 0;
    for (std::size_t f = std::max<std::size_t>(from, 1); f < std::min(to, wav.frames()); ++f)
        for (int side = 0; side < 2; ++side)
            step = std::max(step, std::abs(wav.samples[2 * f + side] - wav.samples[2 * (f - 1) + side]));
    return step;
}

TEST(SongMix, TheJumpBackIsNoHarderThanAnyPatternStart) {
    const Rendered& r = rendered();
    // Pattern records start at rows 1, 65 and 129, then (record 2 breaks off
    // after 20 rows) every 64 rows from 149; the 13th of those is the jump
    // back from the last record to the theme's first.
    constexpr int kJumpBack = 149 + 12 * 64;
    std::vector<int> starts = {1, 65, 129};
    for (int p = 149; p < kJumpBack + 3 * 64; p += 64) starts.push_back(p);
    ASSERT_TRUE(r.positionSeconds.count(kJumpBack)) << "the song never came back to its theme in 120 s";
    int loudest = 0;
    for (int p : starts) {
        if (p == kJumpBack || !r.positionSeconds.count(p)) continue;
        loudest = std::max(loudest, stepAfter(r.wav, r.positionSeconds.at(p)));
    }
    const int jump = stepAfter(r.wav, r.positionSeconds.at(kJumpBack));
    RecordProperty("jumpBackStep", jump);
    RecordProperty("largestOtherStep", loudest);
    EXPECT_LE(jump, loudest);
}

}  // namespace
