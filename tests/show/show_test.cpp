/*
 * Drives the show on an emulated PC and checks the state it leaves in the machine: interrupt
 * vectors, timer divisor, video mode, colour table and memory. A case builds a host and a machine
 * on it, loads a program with a command tail, and only then constructs the show and calls startUp,
 * which chooses silent or music mode from that tail. No case attaches a sound card, so music mode
 * shows up only as accesses counted by the port watcher. The last test instead calls runProgram
 * for the whole run and judges it from the timed lines the recording host collected.
 */
#include <gtest/gtest.h>

#include <set>

#include "assets/layout.h"
#include "music/format.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "show/show.h"
#include "support/quiet_host.h"

namespace {

using testing_support::QuietHost;
using testing_support::RecordingHost;

// Counts every access to the ports a sound card could sit on.
struct CardPortWatcher : pc::PortDevice {
    int accesses = 0;
    bool claims(std::uint16_t port) const override { return port >= 0x200 && port < 0x400; }
    // Every read gives 0xFF, as an empty port would, so the search is counted but finds no card.
    std::uint8_t in8(std::uint16_t, pc::Time) override { return ++accesses, 0xFF; }
    void out8(std::uint16_t, std::uint8_t, pc::Time) override { ++accesses; }
};

struct TailCase {
    const char* tail;
    bool silent;
};

// GoogleTest finds this overload through the type's namespace and names the case by its tail; the
// quotes keep the empty tail visible.
void PrintTo(const TailCase& c, std::ostream* os) { *os << '"' << c.tail << '"'; }

class CommandTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, AnNAnywhereSelectsSilentModeWithoutLookingForTheCard) {
    QuietHost host;
    pc::Machine m(host);
    CardPortWatcher watcher;
    m.attach(watcher);
    ASSERT_TRUE(pc::dos::loadProgram(m, GetParam().tail, {}));
    show::Show s(m);
    show::startUp(s);
    if (GetParam().silent) {
        EXPECT_EQ(s.sync.soundOff, pacing::kSilent);
        EXPECT_EQ(watcher.accesses, 0);
        EXPECT_EQ(m.vector(8), pacing::kFallbackTickAddress);
    } else {
        // Music mode was tried: the card was looked for (and, absent, not found).
        EXPECT_GT(watcher.accesses, 0);
    }
}

// The silent tails include an n inside a longer word, as in NOW and INTRO. M and O, the letters on
// either side of N, must not match.
INSTANTIATE_TEST_SUITE_P(Tails, CommandTail,
                         ::testing::Values(TailCase{"N", true}, TailCase{"n", true}, TailCase{"/n", true},
                                           TailCase{"-quiet NOW", true}, TailCase{"C:\\GAMES\\INTRO", true},
                                           TailCase{"x n", true}, TailCase{"", false}, TailCase{"/s -q", false},
                                           TailCase{"M O", false}));

TEST(CommandTailScan, CoversTheCarriageReturnAndNoMore) {
    // The text abc fills offsets 0x81 to 0x83 of the program segment prefix, so where = 0
    // overwrites the carriage return at 0x84 and where = 1 the byte after it at 0x85.
    for (int where : {0, 1}) {
        QuietHost host;
        pc::Machine m(host);
        CardPortWatcher watcher;
        m.attach(watcher);
        ASSERT_TRUE(pc::dos::loadProgram(m, "abc", {}));
        *m.at(pc::dos::kPspSegment, static_cast<std::uint16_t>(0x81 + 3 + where)) = 'N';
        show::Show s(m);
        show::startUp(s);
        // In the carriage return's place the letter counts; one byte further it
        // does not, and the card is looked for.
        EXPECT_EQ(watcher.accesses == 0, where == 0) << where;
    }
}

TEST(StartUp, SetsTheGraphicsModeAndUploadsTheGreyRamp) {
    QuietHost host;
    pc::Machine m(host);
    ASSERT_TRUE(pc::dos::loadProgram(m, "N", {}));
    show::Show s(m);
    show::startUp(s);
    // Mode 3 was active before startUp, so it must be saved before the switch to 0x13; saved
    // afterwards, shutdown would return to the graphics mode.
    EXPECT_EQ(s.savedVideoMode, 3);
    EXPECT_EQ(pc::bios::getVideoMode(m), 0x13);
    // The colour table holds three bytes per colour, so n * 3 is the red part of colour n. Colour
    // 32, at byte 96, is the first one past white and must still be black.
    EXPECT_EQ(m.vga().dac()[31 * 3], 63);  // white, in six bits
    EXPECT_EQ(m.vga().dac()[19 * 3], 39);
    EXPECT_EQ(m.vga().dac()[32 * 3], 0);
    for (std::uint8_t c : s.animationPalette) EXPECT_LT(c, 64);  // converted, not uploaded
}

TEST(StartUp, PicturesLieOverTheFirstSampleOrApartWhenTheSongHasNone) {
    for (bool emptySong : {false, true}) {
        QuietHost host;
        pc::Machine m(host);
        ASSERT_TRUE(pc::dos::loadProgram(m, "N", {}));
        show::Show s(m);
        // The count is cleared after the show is constructed and before startUp, which picks the
        // place for the pictures.
        if (emptySong) *m.at(show::kModuleSegment, music::ModuleHeader::kInstrumentCount) = 0;  // no sample to lie over
        show::startUp(s);
        const std::uint32_t module = pc::FarPtr{0, show::kModuleSegment}.linear();
        const std::uint32_t pictureA = pc::FarPtr{0, s.pictureAParagraph}.linear();
        if (emptySong) {
            EXPECT_EQ(s.pictureAParagraph, show::kSpareSegment);
        } else {
            EXPECT_GT(pictureA, module);
            // Both pictures together, not just the first, must end inside the module's memory.
            EXPECT_LE(pictureA + 2 * assets::kPictureBytes, module + music::kModuleBytes);
        }
        EXPECT_EQ(s.scenes.pictureA, m.at(pictureA));
        EXPECT_EQ(s.scenes.pictureB, m.at(pictureA + assets::kPictureBytes));
        // The vector table is where it was: the timer still reaches the show's handler.
        EXPECT_EQ(m.vector(8), pacing::kFallbackTickAddress);
        // The table fills the first 1,024 bytes of memory, four per vector, with vector 8 at byte
        // 32 and 0x10 at byte 64. Pictures unpacked to paragraph 0 would overwrite both.
        EXPECT_EQ(m.vector(0x10), pc::FarPtr{});
    }
}

TEST(Shutdown, LeavesThePcAsItFoundIt) {
    QuietHost host;
    pc::Machine m(host);
    ASSERT_TRUE(pc::dos::loadProgram(m, "N", {}));
    show::Show s(m);
    show::startUp(s);
    show::passToAnimation(s);
    m.pressKey();
    show::animationLoop(s);  // one full pass: the key was already waiting
    show::shutDown(s);
    EXPECT_EQ(m.vector(8), pc::bios::kTimerHandler);
    EXPECT_EQ(m.pit().divisor(), 65536u);
    EXPECT_EQ(pc::bios::getVideoMode(m), 3);
    // The loop ends on a waiting key without taking it, so the key is still there for whatever
    // reads the keyboard next.
    EXPECT_TRUE(pc::bios::keyAvailable(m));
    EXPECT_TRUE(m.terminated());
    EXPECT_EQ(m.exitCode(), 0);
    const std::uint32_t before = pc::bios::timeOfDayTicks(m);
    const pc::Time end = m.now() + pc::secondsToTime(5);
    while (m.now() < end) m.spin();
    // 5 s * 1,193,182 / 65,536 is about 91 ticks. The count comes out right only if both the BIOS
    // handler and the full divisor are back; at the show's divisor of 6,627 it would be near 900.
    EXPECT_NEAR(pc::bios::timeOfDayTicks(m) - before, 91, 1);  // 18.2 Hz again
}

TEST(Timeline, SilentRunStartsEachWaitedStepWhenTheFallbackClockReachesIt) {
    RecordingHost host;
    host.bound = testing_support::TimeBound(50);
    pc::Machine m(host);
    ASSERT_TRUE(pc::dos::loadProgram(m, "N", {}));
    // The last step starts at about 38.95 s, so a key at 41 s arrives once the animation is
    // running and is logged after it.
    m.scheduleKeyPress(pc::secondsToTime(41));
    EXPECT_EQ(show::runProgram(m), 0);

    std::vector<std::pair<pc::Time, std::string>> steps;
    for (const auto& [t, line] : host.lines)
        if (line.rfind("step ", 0) == 0) steps.emplace_back(t, line);
    ASSERT_EQ(steps.size(), 25u);
    // The timeline: the position each step waits for (0: none, it follows at
    // once), its action, and where the eye steps draw from and to.
    struct Row {
        std::uint16_t wait;
        const char* name;
        // Screen offsets are y * 320 + x: 25612 is row 80, column 12, and 3360 is row 10, column
        // 160.
        std::uint16_t sheetColumn, screenOffset;
    };
    const Row rows[25] = {
        // clang-format off
        {0x05, "openEyes", 0, 3360},   {0, "openEyes", 25, 25680},     {0, "openEyes", 50, 48200},
        {0, "blinkEyes", 0, 3360},     {0, "blinkEyes", 50, 48200},    {0x10, "closeEyes", 25, 25680},
        {0, "closeEyes", 0, 3360},     {0, "closeEyes", 50, 48200},    {0x20, "setPalette", 0, 0},
        {0x21, "revealGroupName", 0, 0}, {0x30, "revealPresents", 0, 0}, {0x38, "fadeOutAndClear", 0, 0},
        {0x42, "revealIntroCalled", 0, 0}, {0x4F, "revealTitle", 0, 0}, {0x60, "openEyes", 25, 25612},
        {0x65, "blinkEyes", 25, 25612}, {0x6C, "closeEyes", 25, 25612}, {0x70, "fadeOutAndClear", 0, 0},
        {0x81, "revealCredits", 0, 0}, {0x8A, "showCreditBand1", 0, 0}, {0x8B, "showCreditBand2", 0, 0},
        {0x8C, "showCreditBand3", 0, 0}, {0x8D, "showCreditBand4", 0, 0}, {0x8E, "showCreditBand5", 0, 0},
        {0x90, "fadeOutAndClear", 0, 0},
        // clang-format on
    };
    pc::Time previous = 0;
    for (std::size_t k = 0; k < 25; ++k) {
        const Row& row = rows[k];
        EXPECT_EQ(steps[k].second, "step " + std::to_string(k + 1) + " " + row.name);
        // Steps without a wait have no exact time to compare with; they must only not start before
        // the one ahead of them.
        EXPECT_GE(steps[k].first, previous);
        previous = steps[k].first;
        if (row.sheetColumn || row.screenOffset) {
            EXPECT_EQ(show::Timeline[k].sheetColumn, row.sheetColumn) << steps[k].second;
            EXPECT_EQ(show::Timeline[k].screenOffset, row.screenOffset) << steps[k].second;
        }
        // Skipping here also keeps a wait of 0 out of the formula below, where 0 - 1u would wrap
        // around.
        if (!row.wait) continue;
        // Position p comes 6 + 49 (p - 1) ticks of 6,627 / 1,193,182 s after installation;
        // no scene overruns the next wait, so each waited step starts right then.
        const std::uint64_t ticks = 6 + 49 * (row.wait - 1u);
        // For example, position 0x05 gives 6 + 49 * 4 = 202 ticks, about 1.12 s. The comparison is
        // exact, so a start even one tick late fails.
        EXPECT_EQ(steps[k].first, pc::periodicEventTime(0, ticks, 6627, 1'193'182)) << steps[k].second;
    }
    EXPECT_NEAR(pc::timeToSeconds(steps[24].first), 7013.0 * 6627 / 1193182, 1e-6);

    // Then the animation, the key, the exit.
    std::vector<std::string> tail;
    // The space in "anim " matters: it drops the per-frame lines but keeps the line "animation",
    // which the expected list needs.
    for (const auto& [t, line] : host.lines)
        if (line.rfind("position", 0) != 0 && line.rfind("step", 0) != 0 && line.rfind("anim ", 0) != 0)
            tail.push_back(line);
    EXPECT_EQ(tail, (std::vector<std::string>{"animation", "key", "exit 0"}));
}

}  // namespace
