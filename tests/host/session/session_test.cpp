// The session around any host: the outputs are made before the host is
// opened and removed when it cannot be, the host's answers reach the show,
// and every problem ends in the one report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/app/session_options.h"
#include "host/session/seconds.h"
#include "host/session/session.h"
#include "host/session/show_run.h"
#include "pc/vga.h"
#include "support/scratch_dir.h"
#include "support/time_bound.h"

namespace {

// Answers with `keys` at its `keysAt`-th retrace and switches the machine off
// at its `offAt`-th (or past a bound that fails the test).
struct ScriptedHost : pc::Host {
    testing_support::TimeBound bound{60};
    std::uint64_t seen = 0, keysAt = 0, offAt = 0;
    unsigned keys = 0;
    pc::HostAnswer timePassed(pc::Time now) override {
        ++seen;
        return {.keysPressed = seen == keysAt ? keys : 0u, .powerOff = seen == offAt || !bound.allows(now)};
    }
};

std::vector<std::string> linesOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

host::SessionOptions tracing(const std::filesystem::path& trace) {
    host::SessionOptions options;
    options.run.commandTail = "n";  // silent: no card to set up
    options.outputs.files.tracePath = trace.string();
    return options;
}

TEST(Session, KeysInTheHostsAnswerReachTheShowAtTheirRetrace) {
    const testing_support::ScratchDir dir("session-keys");
    ScriptedHost shown;
    shown.keysAt = 100;
    shown.keys = 2;
    shown.offAt = 200;
    const host::Report report =
        host::runSessionWithOutputs(tracing(dir / "t"), [&](host::Problems&) { return &shown; });
    EXPECT_EQ(report.exitCode, 0) << report.problems;
    EXPECT_TRUE(report.problems.empty()) << report.problems;
    std::vector<std::string> keys;
    for (const std::string& line : linesOf(dir / "t"))
        if (line.ends_with(" key")) keys.push_back(line);
    const std::string at = host::formatSeconds(pc::VgaTiming::retraceStart(100)) + " key";
    EXPECT_EQ(keys, (std::vector<std::string>{at, at}));
}

TEST(Session, AHostThatCannotOpenLeavesNoOutputAndOneProblem) {
    const testing_support::ScratchDir dir("session-no-host");
    bool asked = false;
    const host::Report report =
        host::runSessionWithOutputs(tracing(dir / "t"), [&](host::Problems& problems) -> pc::Host* {
            asked = true;
            // The host first: no display is said before an output's open could wait.
            EXPECT_FALSE(std::filesystem::exists(dir / "t")) << "the host comes before the outputs";
            problems.add("no display");
            return nullptr;
        });
    EXPECT_TRUE(asked);
    EXPECT_EQ(report.exitCode, 1);
    EXPECT_EQ(report.problems.lines(), std::vector<std::string>{"no display"});
    EXPECT_FALSE(std::filesystem::exists(dir / "t"));
}

TEST(Session, AnOutputThatCannotBeMadeRunsNoShow) {
    const testing_support::ScratchDir dir("session-no-output");
    host::SessionOptions options = tracing(dir / "t");
    options.outputs.files.wavPath = (dir / "missing" / "w.wav").string();
    struct Counting : pc::Host {
        int frames = 0;
        void presentFrame(const pc::Frame&) override { ++frames; }
    } shown;
    const host::Report report =
        host::runSessionWithOutputs(options, [&](host::Problems&) -> pc::Host* { return &shown; });
    EXPECT_EQ(shown.frames, 0);
    EXPECT_EQ(report.exitCode, 1);
    ASSERT_EQ(report.problems.lines().size(), 1u) << report.problems;
    EXPECT_NE(report.problems.lines()[0].find("cannot write the WAV file"), std::string::npos) << report.problems;
    EXPECT_FALSE(std::filesystem::exists(dir / "t")) << "the trace made before it is removed";
}

}  // namespace
