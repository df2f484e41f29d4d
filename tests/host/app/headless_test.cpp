// Headless runs without music: the WAV still covers the whole show, from
// virtual time 0 to the exit, as silence at the card's power-up rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "host/app/headless.h"
#include "support/scratch_dir.h"
#include "support/wav_file.h"

namespace {

// The time stamp of the trace's "exit" line.
std::optional<double> exitSeconds(const std::string& tracePath) {
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);)
        if (line.find(" exit ") != std::string::npos) return std::stod(line);
    return std::nullopt;
}

TEST(Headless, WavsWithoutMusicAreSilenceForTheWholeShow) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> card;
        const char* tail;
    };
    const Case cases[] = {
        // clang-format off
        {"no card", std::nullopt, ""},
        {"silent mode", 0x240, "n"},
        // clang-format on
    };
    for (const Case& c : cases) {
        const testing_support::ScratchDir dir("silence");
        host::Config config;
        config.headless = true;
        config.cardPort = c.card;
        config.commandTail = c.tail;
        config.keyAtSeconds = 0.0;
        config.wavPath = (dir / "w.wav").string();
        config.tracePath = (dir / "t.txt").string();
        const host::Report r = host::playHeadless(config, {});
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.problems;
        const auto end = exitSeconds(config.tracePath);
        const testing_support::WavFile wav = testing_support::readWavFile(config.wavPath);
        ASSERT_TRUE(end) << c.name;
        EXPECT_GT(*end, 39.0) << c.name << ": the silent timeline";
        EXPECT_EQ(wav.rateHz, 44100u) << c.name;
        EXPECT_NEAR(static_cast<double>(wav.frames()), *end * 44100, 1.0) << c.name;
        EXPECT_TRUE(std::all_of(wav.samples.begin(), wav.samples.end(), [](std::int16_t s) { return s == 0; }))
            << c.name;
    }
}

}  // namespace
