// The way out of the show in both modes: what each mode installs at start,
// what shutdown gives back and in which order, the one animation pass that a
// waiting key still gets, and the display mode that was there before.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "music/player.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/gf1.h"
#include "show/show.h"
#include "support/quiet_host.h"

namespace {

// Notes every write to the card's ports, then passes it on.
struct CardWrites : pc::PortDevice {
    explicit CardWrites(pc::Gf1& c) : card(c) {}
    pc::Gf1& card;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    bool claims(std::uint16_t port) const override { return card.claims(port); }
    std::uint8_t in8(std::uint16_t port, pc::Time t) override { return card.in8(port, t); }
    void out8(std::uint16_t port, std::uint8_t v, pc::Time t) override {
        writes.emplace_back(port, v);
        card.out8(port, v, t);
    }
};

struct Pc {
    explicit Pc(const char* tail, std::uint8_t startMode = 3) {
        host.bound = testing_support::TimeBound(60);
        m.attach(writes);
        m.attachAudio(card);
        pc::dos::loadProgram(m, tail, {});
        pc::bios::setVideoMode(m, startMode);
        s = std::make_unique<show::Show>(m);  // the program, loaded as DOS would
    }
    testing_support::QuietHost host;
    pc::Machine m{host};
    pc::Gf1 card{0x240};
    CardWrites writes{card};
    std::unique_ptr<show::Show> s;

    // Start-up, then straight to the last act with a key already waiting, one pass, shutdown.
    void runShort() {
        show::startUp(*s);
        show::passToAnimation(*s);
        m.pressKey();
        retracesBeforeLoop = m.retraces();
        show::animationLoop(*s);
        retracesInLoop = m.retraces() - retracesBeforeLoop;
        writesBeforeShutdown = writes.writes.size();
        show::shutDown(*s);
    }
    std::uint64_t retracesBeforeLoop = 0, retracesInLoop = 0;
    std::size_t writesBeforeShutdown = 0;
};

TEST(Shutdown, EachModeGivesBackOnlyTheTimerItTook) {
    for (const char* tail : {"", "N"}) {
        SCOPED_TRACE(*tail ? "silent" : "music");
        Pc pc(tail);
        show::startUp(*pc.s);
        const bool music = *tail == 0;
        EXPECT_EQ(pc.s->sync.soundOff, music ? 0 : pacing::kSilent);
        EXPECT_EQ(pc.m.vector(8), music ? music::kPlayerTickAddress : pacing::kFallbackTickAddress);
        EXPECT_EQ(pc.m.pit().divisor(), music ? 23863u : 6627u);
        // In music mode the fallback clock is not running: its position stays 0 while the song plays.
        pacing::waitPosition(pc.m, pc.s->sync, 3);
        if (music) { EXPECT_EQ(pc.s->sync.fallback.fallbackPosition, 0); }

        show::passToAnimation(*pc.s);
        pc.m.pressKey();
        show::animationLoop(*pc.s);
        show::shutDown(*pc.s);
        EXPECT_EQ(pc.m.vector(8), pc::bios::kTimerHandler) << "interrupt 8 goes back to the handler found at start";
        EXPECT_EQ(pc.m.pit().divisor(), music ? 65535u : 65536u);
        EXPECT_TRUE(pc.m.terminated());
    }
}

TEST(Shutdown, MusicModeSilencesEveryVoiceAndThenSwitchesTheLineOutputOff) {
    Pc pc("");
    pc.runShort();
    for (unsigned v = 0; v < pc::Gf1::kVoices; ++v) {
        EXPECT_TRUE(pc.card.voice(v).control.stop) << "voice " << v;
        EXPECT_EQ(pc.card.voice(v).volume, 0) << "voice " << v;
    }
    const std::uint16_t position = pc.s->music.player.playerPosition;
    const pc::Time end = pc.m.now() + pc::secondsToTime(2);
    while (pc.m.now() < end) pc.m.spin();
    EXPECT_EQ(pc.s->music.player.playerPosition, position) << "the song has stopped";

    // Shutdown's own writes: the voices first, the line output (2 to P + 0) last.
    const std::vector<std::pair<std::uint16_t, std::uint8_t>> mine(
        pc.writes.writes.begin() + static_cast<std::ptrdiff_t>(pc.writesBeforeShutdown), pc.writes.writes.end());
    const auto lineOff = std::find(mine.begin(), mine.end(), std::pair<std::uint16_t, std::uint8_t>{0x240, 2});
    ASSERT_NE(lineOff, mine.end());
    const auto voiceSelects = std::count_if(mine.begin(), lineOff, [](const auto& w) { return w.first == 0x342; });
    EXPECT_GE(voiceSelects, 32) << "all 32 voices are silenced before the output goes off";
    EXPECT_EQ(std::count_if(lineOff, mine.end(), [](const auto& w) { return w.first == 0x342; }), 0);
}

TEST(Shutdown, AWaitingKeyStillGetsOneWholePassAndStaysWaiting) {
    for (const char* tail : {"", "N"}) {
        SCOPED_TRACE(*tail ? "silent" : "music");
        Pc pc(tail);
        pc.runShort();
        // One pass: the overlays wait for two retraces, and no second pass follows.
        EXPECT_GE(pc.retracesInLoop, 2u);
        EXPECT_LE(pc.retracesInLoop, 4u);
        EXPECT_TRUE(pc::bios::keyAvailable(pc.m));
    }
}

TEST(Shutdown, RestoresTheModeThatWasThereAtStart) {
    for (std::uint8_t mode : {0x01, 0x03, 0x07, 0x13}) {
        Pc pc("N", mode);
        pc.runShort();
        EXPECT_EQ(pc.s->savedVideoMode, mode);
        EXPECT_EQ(pc::bios::getVideoMode(pc.m), mode);
    }
}

}  // namespace
