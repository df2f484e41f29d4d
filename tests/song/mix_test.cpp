// The song as a listener hears it: the first two minutes of the show's line
// output, measured as a loudness meter (libebur128) and a spectrum
// (support/mix_measure.h) would, sit among real tracker tunes on every figure;
// its theme breathes; the credits' page stands long enough to be read; and
// the jump back to the theme does not stand out as a click.
//
//   oddball --headless --key-at 150 --wav song.wav --trace trace.txt
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "host/app/cli.h"
#include "song/loudness.h"
#include "support/bounded_run.h"
#include "support/mix_measure.h"
#include "support/scratch_dir.h"
#include "support/wav_file.h"

namespace {

constexpr double kKeySeconds = 150.0;
constexpr double kMixSeconds = 120.0;  // measured from the start
constexpr double kThemeFrom = 27.0, kThemeTo = 147.0;  // the theme's loudness range over these
constexpr std::uint32_t kRateHz = 30870;

struct Rendered {
    testing_support::WavFile wav;
    std::map<int, double> positionSeconds;  // when each row counter value was first reached
};

// The show with a key at 150 s, as the command above renders it; once.
const Rendered& rendered() {
    static const Rendered r = [] {
        Rendered out;
        const testing_support::ScratchDir dir("song-mix");
        host::Config config;
        config.headless = true;
        config.keyAtSeconds = kKeySeconds;
        config.wavPath = (dir / "song.wav").string();
        config.tracePath = (dir / "trace.txt").string();
        const auto run = testing_support::runHeadlessBounded(config, {}, kKeySeconds + 10);
        EXPECT_EQ(run.exitCode, 0) << run.problems;
        out.wav = testing_support::readWavFile(config.wavPath);
        std::ifstream trace(config.tracePath);
        for (std::string line; std::getline(trace, line);) {
            std::istringstream in(line);
            double seconds = 0;
            std::string event;
            int position = 0;
            if (in >> seconds >> event >> position && event == "position")
                out.positionSeconds.emplace(position, seconds);
        }
        return out;
    }();
    return r;
}

std::span<const std::int16_t> stretch(const testing_support::WavFile& wav, double from, double to) {
    const std::size_t first = std::size_t(from * wav.rateHz),
                      last = std::min(wav.frames(), std::size_t(to * wav.rateHz));
    return std::span(wav.samples.data() + 2 * first, 2 * (last - std::min(first, last)));
}

// The bounds are those of nine real game tunes made with trackers, measured
// the same way (first 120 s): from the quietest to the loudest, the
// darkest to the brightest, the widest to the narrowest, with a little room.
TEST(SongMix, FirstTwoMinutesSitAmongRealTrackerTunes) {
    const Rendered& r = rendered();
    ASSERT_EQ(r.wav.rateHz, kRateHz);
    ASSERT_GE(r.wav.frames(), std::size_t(kKeySeconds * kRateHz) - kRateHz);
    const auto first = stretch(r.wav, 0, kMixSeconds);
    const testing_support::MixFigures m = testing_support::measureMix(first, kRateHz);
    const song_test::Loudness l = song_test::measureLoudness(first, kRateHz);
    RecordProperty("integratedCentiLufs", int(l.integratedLufs * 100));
    RecordProperty("truePeakCentiDbtp", int(l.truePeakDbtp * 100));
    RecordProperty("belowHz120Permille", int(m.belowHz120Share * 1000));
    RecordProperty("highPermille", int(m.highShare * 1000));
    RecordProperty("centroidHz", int(m.centroidHz));
    RecordProperty("correlationPermille", int(m.correlation * 1000));
    EXPECT_GE(l.integratedLufs, -20.0) << "too quiet";
    EXPECT_LE(l.integratedLufs, -15.5) << "too loud: a wall of sound";
    EXPECT_LE(l.truePeakDbtp, -1.0) << "the peaks between the samples come too close to full scale";
    EXPECT_EQ(m.fullScaleSamples, 0u) << "samples at full scale: the mix clips";
    EXPECT_GE(m.belowHz120Share, 0.20) << "thin: too little weight from the kick and the bass";
    EXPECT_LE(m.belowHz120Share, 0.60) << "the bass and the kick boom";
    EXPECT_GE(m.highShare, 0.01) << "dull: too little between 2 and 8 kHz";
    EXPECT_LE(m.highShare, 0.08) << "fizzy: too much between 2 and 8 kHz";
    EXPECT_GE(m.centroidHz, 250) << "the mix is dark";
    EXPECT_LE(m.centroidHz, 800) << "the mix is bright and thin";
    EXPECT_GE(m.correlation, 0.82) << "too wide: what is panned away is lost on one ear";
    EXPECT_LE(m.correlation, 0.97) << "nearly mono";
}

TEST(SongMix, TheThemeBreathes) {
    const Rendered& r = rendered();
    const song_test::Loudness l = song_test::measureLoudness(stretch(r.wav, kThemeFrom, kThemeTo), kRateHz);
    RecordProperty("themeRangeCentiLu", int(l.rangeLu * 100));
    EXPECT_GE(l.rangeLu, 3.0) << "the theme's loudness hardly moves";
}

// The credits wait on the row counter: the header comes with 129, the five
// lines with 138 to 142, the fade with 144. The title's moments before them
// are the show's own and stay as they are.
TEST(SongMix, TheCreditsStandLongEnoughToRead) {
    const Rendered& r = rendered();
    for (int p : {65, 129, 138, 139, 140, 141, 142, 144})
        ASSERT_TRUE(r.positionSeconds.count(p)) << "the row counter never reached " << p;
    auto at = [&](int p) { return r.positionSeconds.at(p); };
    EXPECT_NEAR(at(65), 11.82, 0.001);
    EXPECT_NEAR(at(129), 23.34, 0.001);
    RecordProperty("headerAloneMs", int(1000 * (at(138) - at(129))));
    RecordProperty("fullPageMs", int(1000 * (at(144) - at(142))));
    EXPECT_LE(at(138) - at(129), 1.2) << "the header stands alone too long";
    for (int p = 138; p < 142; ++p)
        EXPECT_GE(at(p + 1) - at(p), 0.25) << "credit line " << p - 137 << " and the next come in together";
    EXPECT_GE(at(144) - at(142), 2.5) << "the full page fades before it can be read";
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
    ASSERT_TRUE(r.positionSeconds.count(kJumpBack)) << "the song never came back to its theme";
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
