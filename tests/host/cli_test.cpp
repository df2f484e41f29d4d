/*
 * Feeds word lists to parseCommandLine and checks the host::Config or the usage error that comes
 * back. Every call starts from nothing but its arguments, so no test depends on another. An empty
 * error means the line was accepted; otherwise the message has to name the cause. Words that are
 * not options are joined with single spaces into the command tail.
 */
#include <gtest/gtest.h>

#include "host/cli.h"
#include "host/output_names.h"
#include "host/run.h"

namespace {

using host::parseCommandLine;

TEST(CommandLine, OptionsAndWords) {
    // Covers both ways to give a value, "--shot 2.5" and "--shot=40", with tail words in between.
    // The final "--fullscreen" follows "--" and so has to be kept as a word.
    const auto r = parseCommandLine({"--headless", "--shot", "2.5",     "/s",    "--shot=40", "--key-at",    "60",
                                     "n",          "--card", "220",     "--out", "/tmp/x",    "--trace",     "t.txt",
                                     "--wav",      "w.wav",  "--scale", "3",     "--",        "--fullscreen"});
    ASSERT_EQ(r.error, "");
    const host::Config& c = r.config;
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(c.shotSeconds, (std::vector<double>{2.5, 40}));
    EXPECT_EQ(c.keyAtSeconds, 60.0);
    // Port digits are hex with or without a prefix.
    EXPECT_EQ(c.cardPort, 0x220);
    EXPECT_EQ(c.outDir, "/tmp/x");
    EXPECT_EQ(c.tracePath, "t.txt");
    EXPECT_EQ(c.wavPath, "w.wav");
    EXPECT_EQ(c.scale, 3);
    EXPECT_FALSE(c.fullscreen);
    EXPECT_EQ(c.commandTail, "/s n --fullscreen");
    // "none" gives an empty port, while leaving the option out gives the default 0x240.
    EXPECT_FALSE(parseCommandLine({"--card", "none"}).config.cardPort.has_value());
    EXPECT_EQ(parseCommandLine({}).config.cardPort, 0x240);
}

TEST(CommandLine, UsageErrorsNameTheProblemAndPointToHelp) {
    // The last two rows exceed the 126 characters a tail may have: one word of 127, and 63 + 63
    // plus the joining space, also 127. In "24O" the last character is a letter.
    const std::vector<std::vector<std::string>> bad = {
        // clang-format off
        {"--fast"}, {"--shot"}, {"--shot", "soon"}, {"--shot", "-1"}, {"--key-at", "nan"}, {"--scale", "0"},
        {"--scale", "2x"}, {"--card", "0x"}, {"--card", "24O"}, {"--headless=yes"}, {"--out", ""},
        {std::string(127, 'a')}, {std::string(63, 'a'), std::string(63, 'b')},
        // clang-format on
    };
    for (const auto& args : bad) {
        const auto r = parseCommandLine(args);
        EXPECT_NE(r.error.find("--help"), std::string::npos) << args[0];
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
    EXPECT_NE(parseCommandLine({"--fast"}).error.find("--fast"), std::string::npos);
    EXPECT_EQ(parseCommandLine({std::string(126, 'a')}).error, "");
}

TEST(CommandLine, DashHIsHelpAndOtherDashWordsReachTheProgram) {
    const auto h = parseCommandLine({"-h"});
    EXPECT_EQ(h.error, "");
    EXPECT_TRUE(h.config.help);
    EXPECT_EQ(h.config.commandTail, "");
    // Here "-n" is accepted before "--" and passed on in the tail, where an unknown word with two
    // dashes such as "--fast" is an error. The "--" itself is dropped, and the "-h" behind it no
    // longer asks for help.
    const auto words = parseCommandLine({"-n", "/q", "--", "-h"});
    EXPECT_FALSE(words.config.help);
    EXPECT_EQ(words.config.commandTail, "-n /q -h");
}

TEST(CommandLine, TwoOutputsThatWouldWriteOneFileAreAUsageError) {
    // A clash is judged by the resulting path, so "./x" equals "x", and a shot counts under its
    // generated name inside the --out directory.
    const std::vector<std::vector<std::string>> clashes = {
        // clang-format off
        {"--wav", "x", "--trace", "x"},
        {"--wav", "x", "--trace", "./x"},
        {"--shot", "5", "--shot", "5.0004"},  // the same millisecond
        {"--shot", "5", "--shot", "5"},
        {"--out", "d", "--shot", "5", "--wav", "d/shot-0005000.png"},
        {"--trace", "shot-0001000.png", "--shot", "1"},
        // clang-format on
    };
    for (const auto& args : clashes) {
        const auto r = parseCommandLine(args);
        // Every row has at least four words, so args[1] and args[3] exist.
        EXPECT_NE(r.error.find("would both write"), std::string::npos) << args[1] << " " << args[3];
    }
    // One millisecond more, or another directory, is enough to keep two outputs apart.
    const std::vector<std::vector<std::string>> apart = {
        // clang-format off
        {"--wav", "x", "--trace", "y"},
        {"--shot", "5", "--shot", "5.001"},
        {"--out", "d", "--shot", "5", "--wav", "shot-0005000.png"},
        // clang-format on
    };
    for (const auto& args : apart) EXPECT_EQ(parseCommandLine(args).error, "") << args[1] << " " << args[3];
}

TEST(CommandLine, ShotNamesCarryTheRequestedMilliseconds) {
    EXPECT_EQ(host::shotFileName(2.5), "shot-0002500.png");
    // Time 0 is a valid shot and still gets all seven digits.
    EXPECT_EQ(host::shotFileName(0), "shot-0000000.png");
    EXPECT_EQ(host::shotFileName(38.95), "shot-0038950.png");
    // A round trip from seconds to pc::Time and back to text must keep all six decimals.
    EXPECT_EQ(host::formatSeconds(pc::secondsToTime(38.950596)), "38.950596");
}

}  // namespace

namespace {

TEST(CommandLine, WindowAndVideoOptions) {
    const auto r = parseCommandLine({"--aspect", "square", "--filter=smooth", "--present", "every-retrace",
                                     "--raw-screenshots", "--video", "out/show.mp4", "--video-fps", "60"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.config.aspect, host::Aspect::Square);
    EXPECT_EQ(r.config.filter, host::Filter::Smooth);
    // --present takes a word, but the config keeps it as a flag: "every-retrace" sets it, and it
    // is false by default.
    EXPECT_TRUE(r.config.presentEveryRetrace);
    EXPECT_TRUE(r.config.rawScreenshots);
    EXPECT_EQ(r.config.videoPath, "out/show.mp4");
    EXPECT_EQ(r.config.videoFps, 60);
    const host::Config defaults = parseCommandLine({}).config;
    EXPECT_EQ(defaults.aspect, host::Aspect::Tv);
    EXPECT_EQ(defaults.filter, host::Filter::Sharp);
    EXPECT_FALSE(defaults.presentEveryRetrace);
    // 0 stands for no rate given; it cannot be typed, as the list below shows.
    EXPECT_EQ(defaults.videoFps, 0);
    EXPECT_EQ(parseCommandLine({"--filter", "nearest"}).config.filter, host::Filter::Nearest);
    EXPECT_EQ(parseCommandLine({"--aspect", "4:3"}).config.aspect, host::Aspect::Tv);

    const std::vector<std::vector<std::string>> bad = {
        // clang-format off
        {"--aspect", "16:9"}, {"--filter", "blur"}, {"--present", "sometimes"}, {"--video", "show.avi"},
        {"--video", "mkv"}, {"--video-fps", "0"}, {"--video-fps", "29.97"}, {"--raw-screenshots=1"},
        // clang-format on
    };
    for (const auto& args : bad) {
        const auto e = parseCommandLine(args).error;
        // For a row like "--raw-screenshots=1" only the part before '=' must appear in the
        // message; with no '=' present, substr receives npos and returns the full word.
        EXPECT_NE(e.find(args[0].substr(0, args[0].find('='))), std::string::npos) << e;
        EXPECT_NE(e.find("--help"), std::string::npos) << e;
    }
}

}  // namespace
