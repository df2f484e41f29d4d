/*
 * Turns lists of command line words into either a host::Config or a one-line usage error and
 * checks which of the two comes back. Each test passes its own words to readCommandLine, so the
 * tests share no state and can run in any order. An empty error string means the words were
 * accepted. The tests of times also go through secondsToTime and shotFileName, because rounding
 * there decides which picosecond or which file a typed time stands for.
 */
#include <gtest/gtest.h>

#include "host/app/cli.h"
#include "host/outputs/shot_sink.h"
#include "host/session/seconds.h"
#include "host/session/show_run.h"

namespace {

using host::readCommandLine;

TEST(CommandLine, OptionsAndWords) {
    // Options and plain words are mixed on purpose: values come both as a separate word and after
    // '=', and the words "/s" and "n" stand between options. After "--" the word "--fullscreen" is
    // no longer an option, so it must end up in the command tail and leave the fullscreen flag
    // false.
    const auto r = readCommandLine({"--headless", "--shot", "2.5",     "/s",    "--shot=40", "--key-at",    "60",
                                    "n",          "--card", "220",     "--out", "/tmp/x",    "--trace",     "t.txt",
                                    "--wav",      "w.wav",  "--scale", "3",     "--",        "--fullscreen"});
    ASSERT_EQ(r.error, "");
    const host::Config& c = r.config;
    EXPECT_TRUE(c.headless);
    // A repeated --shot adds to the list in the order typed, whichever of the two value forms is
    // used.
    EXPECT_EQ(c.shotSeconds, (std::vector<double>{2.5, 40}));
    EXPECT_EQ(c.keyAtSeconds, 60.0);
    // The port's digits are read as hex even without 0x, so "220" is 0x220 and not decimal 220.
    EXPECT_EQ(c.cardPort, 0x220);
    EXPECT_EQ(c.outDir, "/tmp/x");
    EXPECT_EQ(c.tracePath, "t.txt");
    EXPECT_EQ(c.wavPath, "w.wav");
    EXPECT_EQ(c.scale, 3);
    EXPECT_FALSE(c.fullscreen);
    EXPECT_EQ(c.commandTail, "/s n --fullscreen");
    // "none" leaves the port empty, which differs from not giving the option at all: that yields
    // 0x240.
    EXPECT_FALSE(readCommandLine({"--card", "none"}).config.cardPort.has_value());
    EXPECT_EQ(readCommandLine({}).config.cardPort, 0x240);
}

TEST(CommandLine, UsageErrorsNameTheProblemAndPointToHelp) {
    // Rows that are easy to misread: "24O" ends in the letter O, not a zero. The tail may hold 126
    // characters, so one word of 127 fails, and so do two words of 63, since the joining space
    // makes 63 + 1 + 63 = 127. An option with a single value may not be repeated, even in its '='
    // form or with the same value again.
    const std::vector<std::vector<std::string>> bad = {
        // clang-format off
        {"--fast"}, {"--shot"}, {"--shot", "soon"}, {"--shot", "-1"}, {"--key-at", "nan"}, {"--scale", "0"},
        {"--scale", "2x"}, {"--card", "0x"}, {"--card", "24O"}, {"--headless=yes"}, {"--out", ""},
        {std::string(127, 'a')}, {std::string(63, 'a'), std::string(63, 'b')},
        {"--wav", "a.wav", "--wav", "b.wav"}, {"--trace", "a", "--trace=b"}, {"--video", "a.mkv", "--video", "a.mkv"},
        {"--out", "d", "--out", "e"},
        // clang-format on
    };
    for (const auto& args : bad) {
        const auto r = readCommandLine(args);
        EXPECT_NE(r.error.find("--help"), std::string::npos) << args[0];
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
    EXPECT_NE(readCommandLine({"--fast"}).error.find("--fast"), std::string::npos);
    // The longest tail that is accepted, one character below the refused row above.
    EXPECT_EQ(readCommandLine({std::string(126, 'a')}).error, "");
    EXPECT_NE(readCommandLine({"--wav", "a", "--wav", "b"}).error.find("--wav is given twice"), std::string::npos);
    // A repeated --shot is no duplicate, because each one asks for a further picture.
    EXPECT_EQ(readCommandLine({"--shot", "1", "--shot", "2"}).error, "");
}

// Times and sizes are plain decimals, as a user types them: no sign, no
// exponent, no hex, no blanks. A port is hex, with or without 0x, and leading
// zeros change nothing.
TEST(CommandLine, NumbersTakeOnlyTheirOwnForm) {
    struct Case {
        const char* option;
        std::string text;
        double value;  // < 0: refused
    };
    // Some rows sit on either side of a limit: scale 16 and 17, frame rate 240 and 241. For ports,
    // "00240" passes while "12345" fails, so it is the digits left after leading zeros that count,
    // not the length of the text; "0000" leaves no port and is refused.
    const Case cases[] = {
        // clang-format off
        {"--shot", "16", 16},      {"--shot", "2.5", 2.5},   {"--shot", "0", 0},    {"--shot", ".5", 0.5},
        {"--shot", "7.", 7},       {"--shot", "0010", 10},
        {"--shot", "0x10", -1},    {"--shot", " 3", -1},     {"--shot", "3 ", -1},  {"--shot", "+3", -1},
        {"--shot", "1e1", -1},     {"--shot", "inf", -1},    {"--shot", ".", -1},   {"--shot", "\t3", -1},
        {"--shot", "1.2.3", -1},   {"--shot", "1..2", -1},   {"--shot", "..5", -1}, {"--shot", "1.5.", -1},
        {"--shot", "", -1},        {"--shot", "-", -1},      {"--shot", "1,5", -1}, {"--shot", "2s", -1},
        {"--shot", std::string(400, '9'), -1},  // past any double: not taken as infinity
        {"--key-at", "0X1p3", -1}, {"--key-at", "12", 12},   {"--key-at", "3.4.5", -1}, {"--key-at", "", -1},
        {"--scale", "3", 3},       {"--scale", "03", 3},     {"--scale", " 3", -1}, {"--scale", "3 ", -1},
        {"--scale", "+3", -1},     {"--scale", "0x3", -1},   {"--scale", "1.5", -1}, {"--scale", "3.", -1},
        {"--scale", "", -1},       {"--scale", "-3", -1},    {"--scale", "17", -1}, {"--scale", "16", 16},
        {"--scale", "99999999999999999999", -1},  // past a long: not wrapped into range
        {"--video-fps", "60", 60}, {"--video-fps", " 60", -1}, {"--video-fps", "0", -1}, {"--video-fps", "241", -1},
        {"--video-fps", "240", 240}, {"--video-fps", "59.94", -1}, {"--video-fps", "6.0.0", -1},
        {"--card", "240", 0x240},  {"--card", "00240", 0x240}, {"--card", "0x0240", 0x240}, {"--card", "0X2a0", 0x2a0},
        {"--card", "000000220", 0x220}, {"--card", " 240", -1}, {"--card", "240 ", -1}, {"--card", "+240", -1},
        {"--card", "0x", -1},      {"--card", "0000", -1},   {"--card", "12345", -1}, {"--card", "", -1},
        {"--card", "-240", -1},    {"--card", "2.40", -1},   {"--card", "0x0x240", -1}, {"--card", "24g", -1},
        // clang-format on
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {c.option, c.text};
        // Frame rates are tried together with a video output. The rows for 60 and 240 show that
        // this pair is accepted, so a refusal in the other rows comes from the rate itself.
        if (std::string(c.option) == "--video-fps") args.insert(args.end(), {"--video", "v.mkv"});
        const auto r = readCommandLine(args);
        const std::string what = std::string(c.option) + " '" + c.text + "'";
        if (c.value < 0) {
            EXPECT_NE(r.error.find(c.option), std::string::npos) << what << " was taken";
            continue;
        }
        // Must come before the values are read: on a refused line the shot list could be empty and
        // at(0) would throw. A failure here ends the whole test, not just this row.
        ASSERT_EQ(r.error, "") << what;
        const std::string o = c.option;
        // Brings every option's value to a double so that one comparison serves all rows. The
        // fallbacks -1 and 0 match no accepted row for their option, so a value that was never
        // stored shows up as a mismatch. Exact equality works because the whole numbers, 2.5 and
        // 0.5 all have exact binary forms.
        const double got = o == "--shot"     ? r.config.shotSeconds.at(0)
                           : o == "--key-at" ? r.config.keyAtSeconds.value_or(-1)
                           : o == "--scale"  ? r.config.scale
                           : o == "--card"   ? r.config.cardPort.value_or(0)
                                             : r.config.videoFps;
        EXPECT_EQ(got, c.value) << what;
    }
}

// A word that begins with '-' is an option: -h is --help, any other single
// dash is unknown, a usage error. A word of the tail that begins with '-'
// comes after "--", as for any program.
TEST(CommandLine, DashWordsAreOptionsUntilDashDash) {
    const auto h = readCommandLine({"-h"});
    EXPECT_EQ(h.error, "");
    EXPECT_TRUE(h.config.help);
    EXPECT_EQ(h.config.commandTail, "");
    // "-h=1" and "-help" make sure that -h counts only as a whole word, and "---" that it is not
    // taken for the "--" that ends the options.
    for (const std::string word : {"-n", "-v", "-", "-h=1", "-help", "---"}) {
        const auto r = readCommandLine({"/q", word});
        EXPECT_EQ(r.error, "unknown option '" + word + "' (see oddball --help)") << word;
    }
    // Only the first "--" is dropped. The second one is already behind it, so it is kept as an
    // ordinary word at the end of the tail.
    const auto words = readCommandLine({"/q", "--", "-n", "-h", "--fullscreen", "--"});
    EXPECT_EQ(words.error, "");
    EXPECT_FALSE(words.config.help);
    EXPECT_FALSE(words.config.fullscreen);
    EXPECT_EQ(words.config.commandTail, "/q -n -h --fullscreen --");
}

TEST(CommandLine, TwoOutputsThatWouldWriteOneFileAreAUsageError) {
    // Outputs are compared by the file they would reach, not by the text typed: "x" and "./x" are
    // one file. Shots take part under their generated names, so 5 and 5.0004 both become
    // shot-0005000.png, which lies in d when --out is d and in the current directory when --out is
    // absent.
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
        const auto r = readCommandLine(args);
        EXPECT_NE(r.error.find("would both write"), std::string::npos) << args[1] << " " << args[3];
    }
    // The nearest neighbours of the clashes: 5.001 s is 5001 ms and gets its own name, and with
    // --out d the shot goes into d while the WAV file of the same name stays outside it.
    const std::vector<std::vector<std::string>> apart = {
        // clang-format off
        {"--wav", "x", "--trace", "y"},
        {"--shot", "5", "--shot", "5.001"},
        {"--out", "d", "--shot", "5", "--wav", "shot-0005000.png"},
        // clang-format on
    };
    for (const auto& args : apart) EXPECT_EQ(readCommandLine(args).error, "") << args[1] << " " << args[3];
}

// A time typed to the picosecond is that picosecond of virtual time, so that
// a shot can ask for the very start of a retrace (retrace 2014 begins at
// exactly 28.736 s) or the picosecond after it.
TEST(CommandLine, ATimeToThePicosecondIsThatPicosecond) {
    // pc::Time counts picoseconds, so 28.736 s is 28'736'000'000'000. Near 28 a double has steps
    // of about 0.004 ps, fine enough to keep neighbouring picoseconds apart. Most such decimals
    // have no exact binary form, though, so a conversion that cut off instead of rounding could
    // land one picosecond low.
    const struct {
        const char* text;
        pc::Time at;
    } cases[] = {{"28.736", 28'736'000'000'000},
                 {"28.735999999999", 28'735'999'999'999},
                 {"28.736000000001", 28'736'000'000'001},
                 {"0.014268123139", 14'268'123'139}};
    for (const auto& c : cases) {
        const auto r = readCommandLine({"--shot", c.text, "--key-at", c.text});
        ASSERT_EQ(r.error, "") << c.text;
        EXPECT_EQ(pc::secondsToTime(r.config.shotSeconds.at(0)), c.at) << "--shot " << c.text;
        EXPECT_EQ(pc::secondsToTime(r.config.keyAtSeconds.value_or(-1)), c.at) << "--key-at " << c.text;
    }
}

TEST(CommandLine, ShotNamesCarryTheRequestedMilliseconds) {
    // The name holds milliseconds padded with zeros to seven digits: 2.5 s is 2500 ms, hence
    // 0002500.
    EXPECT_EQ(host::shotFileName(2.5), "shot-0002500.png");
    EXPECT_EQ(host::shotFileName(0), "shot-0000000.png");
    EXPECT_EQ(host::shotFileName(38.95), "shot-0038950.png");
    EXPECT_EQ(host::formatSeconds(pc::secondsToTime(38.950596)), "38.950596");
}

}  // namespace

namespace {

TEST(CommandLine, WindowAndVideoOptions) {
    const auto r =
        readCommandLine({"--aspect", "square", "--filter=smooth", "--present", "every-retrace", "--raw-screenshots",
                         "--integer-scale", "--video", "out/show.mp4", "--video-fps", "60", "--inspect"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.config.aspect, host::Aspect::Square);
    EXPECT_EQ(r.config.filter, host::Filter::Smooth);
    EXPECT_EQ(r.config.present, host::PresentMode::EveryRetrace);
    EXPECT_TRUE(r.config.integerScale);
    EXPECT_TRUE(r.config.rawScreenshots);
    // The option is called --inspect, but the field it sets is cardView.
    EXPECT_TRUE(r.config.cardView);
    EXPECT_EQ(r.config.videoPath, "out/show.mp4");
    EXPECT_EQ(r.config.videoFps, 60);
    const host::Config defaults = readCommandLine({}).config;
    EXPECT_EQ(defaults.aspect, host::Aspect::Tv);
    EXPECT_EQ(defaults.filter, host::Filter::Sharp);
    EXPECT_EQ(defaults.present, host::PresentMode::Vsync);
    EXPECT_FALSE(defaults.integerScale);
    EXPECT_FALSE(defaults.cardView);
    // Typing --video-fps 0 is refused, so a 0 here can only mean that no rate was given.
    EXPECT_EQ(defaults.videoFps, 0);
    EXPECT_EQ(readCommandLine({"--filter", "nearest"}).config.filter, host::Filter::Nearest);
    EXPECT_EQ(readCommandLine({"--aspect", "4:3"}).config.aspect, host::Aspect::Tv);

    // "mkv" has no dot and so is not a name with that extension. The last two rows give a value to
    // options that take none.
    const std::vector<std::vector<std::string>> bad = {
        // clang-format off
        {"--aspect", "16:9"}, {"--filter", "blur"}, {"--present", "sometimes"}, {"--video", "show.avi"},
        {"--video", "mkv"}, {"--video-fps", "0"}, {"--video-fps", "29.97"}, {"--raw-screenshots=1"}, {"--inspect=yes"},
        // clang-format on
    };
    for (const auto& args : bad) {
        const auto e = readCommandLine(args).error;
        // Cuts the word at '=' to get the bare option name: "--raw-screenshots=1" is searched for
        // as "--raw-screenshots". Without an '=', find returns npos and substr keeps the whole
        // word.
        EXPECT_NE(e.find(args[0].substr(0, args[0].find('='))), std::string::npos) << e;
        EXPECT_NE(e.find("--help"), std::string::npos) << e;
    }
}

}  // namespace
