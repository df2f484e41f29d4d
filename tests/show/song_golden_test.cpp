// The song as the card plays it in the show: the line output of the first
// minute, in music mode, hashed five seconds at a time so a change is placed
// in time. Expected hashes: song_golden.txt; after a deliberate change listen
// to the new WAV (oddball --headless --wav song.wav --key-at 60) and regenerate:
//
//   ODDBALL_UPDATE_GOLDEN=1 BUILD/tests/test_show --gtest_filter='SongGolden.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "host/app/cli.h"
#include "host/app/headless.h"
#include "support/bounded_run.h"
#include "support/golden.h"
#include "support/scratch_dir.h"
#include "support/wav_file.h"

namespace {

const std::string kFile = "song_golden.txt";
constexpr int kSegmentSeconds = 5;
constexpr int kSegments = 12;

TEST(SongGolden, LineOutputMatchesItsHashes) {
    const testing_support::ScratchDir dir("song-golden");
    const auto wav = dir / "song.wav";
    host::Config config;
    config.headless = true;
    config.keyAtSeconds = 60.0;
    config.wavPath = wav.string();
    const host::Report r = testing_support::runHeadlessBounded(config, {}, 70.0);
    ASSERT_EQ(r.exitCode, 0) << r.problems;
    const testing_support::WavFile file = testing_support::readWavFile(wav.string());
    const std::uint32_t rate = file.rateHz;
    ASSERT_EQ(rate, 30870u);
    const std::size_t segmentBytes = static_cast<std::size_t>(rate) * 4 * kSegmentSeconds;
    ASSERT_GE(file.dataBytes, segmentBytes * kSegments);
    const std::uint8_t* data = file.bytes.data() + file.dataOffset;

    std::vector<testing_support::GoldenEntry> entries;
    for (int s = 0; s < kSegments; ++s) {
        const std::span<const std::uint8_t> part(data + s * segmentBytes, segmentBytes);
        char key[16];
        std::snprintf(key, sizeof key, "%d-%d", s * kSegmentSeconds, (s + 1) * kSegmentSeconds);
        entries.push_back({key, testing_support::fnv1a({part}), "seconds of the line output"});
    }
    testing_support::checkGolden(
        testing_support::goldenPath(kFile),
        "# The show's line output in music mode (16-bit stereo at 30,870 Hz), FNV-1a 64 of each\n"
        "# five-second stretch of the WAV's frames, checked by song_golden_test.cpp.\n",
        entries, "the sound changed in these seconds; listen with oddball --headless --wav song.wav");
}

}  // namespace
