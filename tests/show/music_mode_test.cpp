// The show in music mode, run headless with the song that it carries: the
// timeline follows the song's rows, and the card's line output is the song,
// at a healthy level and spread over both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/app/cli.h"
#include "host/app/headless.h"
#include "support/bounded_run.h"
#include "support/scratch_dir.h"
#include "support/wav_file.h"

namespace {

namespace fs = std::filesystem;

struct TraceLine {
    double seconds;
    std::string event;
};

std::vector<TraceLine> readTrace(const fs::path& path) {
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        TraceLine t;
        words >> t.seconds;
        std::getline(words >> std::ws, t.event);
        lines.push_back(t);
    }
    return lines;
}

std::optional<double> timeOf(const std::vector<TraceLine>& trace, const std::string& event) {
    for (const TraceLine& t : trace)
        if (t.event == event) return t.seconds;
    return std::nullopt;
}

constexpr double kTickSeconds = 23863.0 / 1193182.0;  // the player's 50 Hz tick

struct ShowRun {
    testing_support::ScratchDir dir;
    std::vector<TraceLine> trace;
    host::Report result;
};

ShowRun playOnMachine(const std::string& name, std::optional<std::uint16_t> card,
                      std::vector<std::string> environment) {
    ShowRun run{testing_support::ScratchDir("music-" + name), {}, {}};
    host::Config config;
    config.headless = true;
    config.tracePath = (run.dir / "trace.txt").string();
    config.wavPath = (run.dir / "song.wav").string();
    config.keyAtSeconds = 30.0;
    config.cardPort = card;
    run.result = testing_support::runHeadlessBounded(config, environment, 40.0);
    run.trace = readTrace(run.dir / "trace.txt");
    return run;
}

TEST(MusicMode, TimelineFollowsTheSongsRows) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> card;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        // clang-format off
        {"probed", 0x240, {}},
        {"from ULTRASND", 0x220, {"ULTRASND=220,1,1,5,5"}},
        // clang-format on
    };
    for (const Case& c : cases) {
        const ShowRun run = playOnMachine(c.name, c.card, c.environment);
        ASSERT_EQ(run.result.exitCode, 0) << c.name << ": " << run.result.problems;
        // Start-up takes no time; the first row boundary comes 15 ticks after playback starts.
        const auto first = timeOf(run.trace, "position 1");
        ASSERT_TRUE(first) << c.name;
        EXPECT_NEAR(*first, 15 * kTickSeconds, 1e-6) << c.name;
        const double start = *first - 15 * kTickSeconds;

        const auto record1 = timeOf(run.trace, "position 65");
        const auto record2 = timeOf(run.trace, "position 129");
        const auto last = timeOf(run.trace, "position 144");
        const auto step25 = timeOf(run.trace, "step 25 fadeOutAndClear");
        ASSERT_TRUE(record1 && record2 && last && step25) << c.name;
        EXPECT_NEAR(*record1 - start, 11.82, kTickSeconds) << c.name;
        EXPECT_NEAR(*record2 - start, 23.34, kTickSeconds) << c.name;
        EXPECT_NEAR(*last - start, 28.24, kTickSeconds) << c.name;
        EXPECT_GE(*step25, *last) << c.name;
        EXPECT_LT(*step25 - *last, 0.001) << c.name << ": the last step follows its row at once";

        // Position 144 is the 144th change, each one up by one.
        unsigned expected = 1;
        bool inOrder = true;
        for (const TraceLine& t : run.trace) {
            if (t.event.rfind("position ", 0) != 0) continue;
            inOrder = inOrder && t.event == "position " + std::to_string(expected);
            ++expected;
        }
        EXPECT_TRUE(inOrder) << c.name;
        EXPECT_EQ(run.trace.back().event, "exit 0") << c.name;
    }
}

TEST(MusicMode, TheSongIsOnTheLineOutputInStereo) {
    const ShowRun run = playOnMachine("wav", 0x240, {});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.problems;
    const testing_support::WavFile file = testing_support::readWavFile((run.dir / "song.wav").string());
    const std::uint32_t rate = file.rateHz;
    const std::vector<std::int16_t>& wav = file.samples;
    EXPECT_EQ(rate, 30870u);
    ASSERT_GE(wav.size() / 2, 26u * rate);

    // From the first notes to the end of the timeline.
    double left2 = 0, right2 = 0, both = 0;
    unsigned clipped = 0;
    const std::size_t from = 2 * rate, to = 26 * rate;
    for (std::size_t i = from; i < to; ++i) {
        const double l = wav[2 * i], r = wav[2 * i + 1];
        left2 += l * l;
        right2 += r * r;
        both += l * r;
        clipped += std::abs(l) >= 32767 || std::abs(r) >= 32767;
    }
    const double n = static_cast<double>(to - from);
    const double left = std::sqrt(left2 / n), right = std::sqrt(right2 / n);
    const double correlation = both / std::sqrt(left2 * right2);
    // Measured with three versions of the carried song: RMS left 3,790 / 4,250
    // / 3,770, right 2,960 / 3,690 / 3,350, correlation 0.83 / 0.85 / 0.71,
    // nothing clipped. The bounds
    // leave room for the song to change; they do not for a player that loses
    // the master volume, the note volumes or the pans (all voices at the card's
    // power-up pan would give a correlation near 1 and almost equal sides).
    RecordProperty("rmsLeft", static_cast<int>(left));
    RecordProperty("rmsRight", static_cast<int>(right));
    RecordProperty("correlationPermille", static_cast<int>(correlation * 1000));
    EXPECT_GT(left, 1500);
    EXPECT_LT(left, 9000);
    EXPECT_GT(right, 1500);
    EXPECT_LT(right, 9000);
    EXPECT_GT(left / right, 1.05) << "the channels panned left (0 and 3) carry more";
    EXPECT_LT(correlation, 0.95) << "the sides differ";
    EXPECT_GT(correlation, 0.5) << "but play one song";
    EXPECT_LT(clipped, rate / 100) << "hardly any clipping";

    // The first 0.3 s, before the first row, are silent.
    int early = 0;
    for (std::size_t i = 0; i < rate / 4; ++i)
        early = std::max({early, std::abs(wav[2 * i]), std::abs(wav[2 * i + 1])});
    EXPECT_LE(early, 1);
}

TEST(MusicMode, NoCardMeansTheSilentTimeline) {
    const ShowRun run = playOnMachine("none", std::nullopt, {});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.problems;
    const auto last = timeOf(run.trace, "position 144");
    ASSERT_TRUE(last);
    EXPECT_NEAR(*last, 7013 / (1193182.0 / 6627), 0.01);  // the fallback clock's 38.95 s
}

}  // namespace
