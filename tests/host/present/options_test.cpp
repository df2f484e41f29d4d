// The page's query, read by the same option table as the command line (the
// command line's cases are in tests/host/app).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/present/options.h"

namespace {

// A flag is on with no value, 1 or true (any case), off with 0 or false or
// when absent; any other value leaves it off and is named.
TEST(Query, FlagsAreOnOffOrNamed) {
    struct Case {
        const char* search;
        bool silent, autostart;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"", false, false, {}},
        {"?silent", true, false, {}},
        {"?silent=1", true, false, {}},
        {"?silent=true&autostart=TRUE", true, true, {}},
        {"?silent=0&autostart=false", false, false, {}},
        {"?silent=yes", false, false, {"?silent=yes is not 1, true, 0 or false: off"}},
        {"?autostart=2", false, false, {"?autostart=2 is not 1, true, 0 or false: off"}},
        {"?silent=0&silent=1", false, false, {}},  // the first counts
        {"?x=1&&silent&headless&wav=a", true, false, {}},  // what the page does not take is left alone
        {"?silent=%31", true, false, {}},
    };
    for (const Case& c : cases) {
        const host::QueryRead q = host::readQuery(c.search);
        EXPECT_EQ(q.config.silent, c.silent) << c.search;
        EXPECT_EQ(q.config.autostart, c.autostart) << c.search;
        EXPECT_EQ(q.problems, c.problems) << c.search;
        EXPECT_FALSE(q.config.headless) << c.search;
        EXPECT_EQ(q.config.wavPath, "") << c.search;
    }
}

// The filter and the aspect take the command line's values, by their names:
// no numbers cross between the page and the program.
TEST(Query, ChoicesAreTheCommandLinesValues) {
    const host::QueryRead q = host::readQuery("?filter=Nearest&aspect=square");
    EXPECT_TRUE(q.problems.empty());
    EXPECT_EQ(q.config.filter, host::Filter::Nearest);
    EXPECT_EQ(q.config.aspect, host::Aspect::Square);
    EXPECT_STREQ(host::filterName(q.config.filter), "nearest");
    EXPECT_STREQ(host::aspectName(q.config.aspect), "square");
    const host::QueryRead d = host::readQuery("?filter=blur&aspect=16%3A9");
    EXPECT_EQ(d.config.filter, host::Filter::Sharp);
    EXPECT_EQ(d.config.aspect, host::Aspect::Tv);
    EXPECT_EQ(d.problems, (std::vector<std::string>{"?filter=blur is not nearest, sharp or smooth: sharp",
                                                    "?aspect=16:9 is not 4:3 or square: 4:3"}));
    EXPECT_STREQ(host::filterName(host::Filter::Smooth), "smooth");
    EXPECT_STREQ(host::aspectName(host::Aspect::Tv), "4:3");
}

// --inspect is also the page's ?inspect, a flag like the page's own.
TEST(Query, TheViewIsAFlagOfBoth) {
    EXPECT_TRUE(host::readQuery("?inspect").config.cardView);
    EXPECT_TRUE(host::readQuery("?autostart&inspect=1").config.cardView);
    EXPECT_FALSE(host::readQuery("?inspect=false").config.cardView);
    EXPECT_FALSE(host::readQuery("?silent").config.cardView);
    EXPECT_TRUE(host::readOptions({"--inspect"}).config.cardView);
}

// The command line does not take the page's own flags.
TEST(Query, ThePagesFlagsAreNoOptionsOfTheProgram) {
    EXPECT_EQ(host::readOptions({"--silent"}).error, "unknown option '--silent'");
    EXPECT_EQ(host::readOptions({"--autostart"}).error, "unknown option '--autostart'");
    EXPECT_EQ(host::optionsHelp().find("silent"), std::string::npos);
}

}  // namespace
