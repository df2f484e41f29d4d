#include <gtest/gtest.h>

#include "music/song_fixture.h"
#include "pc/bios.h"

namespace {

using namespace musictest;

// A song playing from the first tick: card found, timer taken, module fixed
// up and loaded, playback started. Each player interrupt is counted, and the
// interrupts at which `playerPosition` changed are kept.
struct Playing : Rig {
    explicit Playing(const Song& song) {
        layout = startSong(song);
        onTick = [this] {
            if (player().playerPosition == lastPosition) return;
            lastPosition = player().playerPosition;
            boundaries.push_back(tickCount);
            rowsAfter.push_back(player().sequencer.rowIndex);
            if (player().sequencer.rowIndex == 1) recordsStarted.push_back(player().sequencer.songIndex);
        };
    }
    void runBoundaries(std::size_t n) {
        while (boundaries.size() < n) machine.spin();
    }
    Layout layout;
    std::uint16_t lastPosition = 0;
    std::vector<std::uint64_t> boundaries;  // interrupt count at each change of playerPosition
    std::vector<std::uint8_t> rowsAfter;  // rowIndex right after it
    std::vector<std::uint8_t> recordsStarted;  // songIndex whenever a record's row 0 was read (before
                                               // any jump on that row changes it)
};

TEST(Sequencer, FirstRowBoundaryAfter15TicksThenEverySpeedTicks) {
    Song song;
    song.records = {Record(64)};
    Playing play(song);
    play.runTicks(14);
    EXPECT_EQ(play.player().playerPosition, 0);
    play.runBoundaries(5);
    EXPECT_EQ(play.boundaries, (std::vector<std::uint64_t>{15, 21, 27, 33, 39}));
    EXPECT_EQ(play.player().playerPosition, 5);
    // 50 ticks a second: the first boundary 0.3 s after the start.
    EXPECT_NEAR(pc::timeToSeconds(play.machine.now()), 39 * 23863.0 / 1193182.0, 1e-6);
}

TEST(Sequencer, RowTiming) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::uint64_t> boundaries;
        std::vector<std::uint8_t> rows;  // rowIndex after each boundary
    };
    const Case cases[] = {
        // clang-format off
        {"speed change lasts from its own row", {effect(2, Effect::Speed, 3)}, {15, 21, 27, 30, 33}, {1, 2, 3, 4, 5}},
        {"speed 0 keeps the speed", {effect(1, Effect::Speed, 0)}, {15, 21, 27, 33}, {1, 2, 3, 4}},
        {"pattern delay 3 holds the row three row times", {effect(1, Effect::PatternDelay, 3)}, {15, 21, 27, 33, 39, 45}, {1, 2, 2, 2, 3, 4}},
        {"pattern delay 1 is no delay", {effect(1, Effect::PatternDelay, 1)}, {15, 21, 27, 33}, {1, 2, 3, 4}},
        {"tempo 40: two interrupts a tick", {effect(1, Effect::Tempo, 40)}, {15, 21, 33, 45}, {1, 2, 3, 4}},
        {"tempo 250 keeps one interrupt a tick", {effect(1, Effect::Tempo, 250)}, {15, 21, 27, 33}, {1, 2, 3, 4}},
        {"speed 1: a row every tick", {effect(2, Effect::Speed, 1)}, {15, 21, 27, 28, 29}, {1, 2, 3, 4, 5}},
        {"speed 255", {effect(1, Effect::Speed, 255)}, {15, 21, 276, 531}, {1, 2, 3, 4}},
        {"pattern delay 2, the shortest", {effect(1, Effect::PatternDelay, 2)}, {15, 21, 27, 33, 39}, {1, 2, 2, 3, 4}},
        {"tempo 32, the slowest", {effect(1, Effect::Tempo, 32)}, {15, 21, 33, 45}, {1, 2, 3, 4}},
        {"tempo 45, the last of two interrupts a tick", {effect(1, Effect::Tempo, 45)}, {15, 21, 33, 45}, {1, 2, 3, 4}},
        {"tempo 46, the first of one", {effect(1, Effect::Tempo, 46)}, {15, 21, 27, 33}, {1, 2, 3, 4}},
        {"tempo 255, the fastest", {effect(1, Effect::Tempo, 255)}, {15, 21, 27, 33}, {1, 2, 3, 4}},
        {"tempo 31, below the table, does nothing", {effect(1, Effect::Tempo, 31)}, {15, 21, 27, 33}, {1, 2, 3, 4}},
        // clang-format on
    };
    for (const Case& c : cases) {
        Song song;
        song.streams = {c.events};
        song.records = {Record(64, {0})};
        Playing play(song);
        play.runBoundaries(c.boundaries.size());
        EXPECT_EQ(play.boundaries, c.boundaries) << c.name;
        EXPECT_EQ(play.rowsAfter, c.rows) << c.name;
    }
}

TEST(Sequencer, TempoReprogramsTheTimerAtOnce) {
    Song song;
    song.streams = {{effect(0, Effect::Tempo, 250)}, {effect(0, Effect::Tempo, 40)}};
    song.records = {Record(2, {0}), Record(2, {1})};
    Playing play(song);
    play.runBoundaries(1);
    EXPECT_EQ(play.machine.pit().divisor(), 11931u);  // 5,965,900 / 500: 100 ticks a second
    EXPECT_EQ(play.player().sequencer.timerDivisor, 11931);
    play.runBoundaries(3);
    EXPECT_EQ(play.machine.pit().divisor(), 37286u);  // 5,965,900 / 160, two interrupts a tick
    EXPECT_EQ(play.player().sequencer.tickDividerReload, 2);
}

TEST(Sequencer, PatternRecordOrder) {
    struct Case {
        const char* name;
        Song song;
        std::vector<std::uint8_t> records;  // songIndex of each record begun
    };
    std::vector<Case> cases;
    {
        Song s;  // record 14 jumps back to record 3 at its last row
        s.speed = 1;
        s.streams = {{}, {effect(1, Effect::PositionJump, 3)}};
        for (int k = 0; k < 15; ++k) s.records.push_back(Record(2, {k == 14 ? 1 : 0}));
        std::vector<std::uint8_t> order;
        for (int k = 0; k < 15; ++k) order.push_back(static_cast<std::uint8_t>(k));
        for (int round = 0; round < 2; ++round)
            for (int k = 3; k < 15; ++k) order.push_back(static_cast<std::uint8_t>(k));
        cases.push_back({"jump back repeats records 3..14", s, order});
    }
    {
        Song s;  // no streams at all: rows still pass and are counted
        s.records = {Record(3), Record(3), Record(3)};
        cases.push_back({"records without streams", s, {0, 1, 2, 0, 1, 2}});
    }
    {
        Song s;  // a break after row 1 of a long record
        s.streams = {{effect(1, Effect::PatternBreak, 0)}};
        s.records = {Record(64, {0}), Record(2), Record(64, {0})};
        cases.push_back({"pattern break", s, {0, 1, 2, 0, 1}});
    }
    {
        Song s;  // a jump past the song's end restarts it
        s.streams = {{effect(1, Effect::PositionJump, 9)}};
        s.records = {Record(2), Record(2, {0}), Record(2)};
        cases.push_back({"jump past the end", s, {0, 1, 0, 1, 0}});
    }
    {
        Song s;  // a jump to the last record, and one to the song's length, which restarts it
        s.streams = {{effect(1, Effect::PositionJump, 2)}, {effect(1, Effect::PositionJump, 3)}};
        s.records = {Record(2, {0}), Record(2), Record(2, {1})};
        cases.push_back({"jump to the last record and to the length", s, {0, 2, 0, 2}});
    }
    {
        Song s;  // a jump to its own record repeats it
        s.streams = {{effect(0, Effect::PositionJump, 1)}};
        s.records = {Record(2), Record(2, {0}), Record(2)};
        cases.push_back({"jump to itself", s, {0, 1, 1, 1}});
    }
    {
        Song s;  // a break on a record's last row starts the next record, not the one after it
        s.streams = {{effect(1, Effect::PatternBreak, 0)}};
        s.records = {Record(2, {0}), Record(2), Record(2, {0})};
        cases.push_back({"break on the last row", s, {0, 1, 2, 0, 1}});
    }
    {
        Song s;  // a break's parameter is no row: the next record starts at its first
        s.streams = {{effect(1, Effect::PatternBreak, 40)}};
        s.records = {Record(64, {0}), Record(64), Record(2)};
        cases.push_back({"break to row 40", s, {0, 1}});
    }
    {
        Song s;  // a break on row 0 of the last record restarts the song
        s.streams = {{effect(0, Effect::PatternBreak, 0)}};
        s.records = {Record(2), Record(64, {0})};
        cases.push_back({"break in the last record", s, {0, 1, 0, 1}});
    }
    {
        Song s;  // break and jump on one row: the jump's record, counted one further
        s.streams = {{effect(1, Effect::PositionJump, 2), effect(1, Effect::PatternBreak, 0)}};
        s.records = {Record(2, {0}), Record(2), Record(2), Record(2)};
        cases.push_back({"break with jump", s, {0, 3, 0}});
    }
    for (const Case& c : cases) {
        Playing play(c.song);
        while (play.recordsStarted.size() < c.records.size()) play.machine.spin();
        EXPECT_EQ(play.recordsStarted, c.records) << c.name;
        EXPECT_EQ(play.player().playerPosition, play.boundaries.size()) << c.name << ": every boundary counted";
    }
}

TEST(Sequencer, SongRestartSilencesItsChannelsAndResetsSpeedTempoAndInstruments) {
    Song song;
    song.speed = 2;
    song.instruments = {Instrument{std::vector<std::uint8_t>(100, 200), kRate0, 10, 90}};
    // Record 0 plays a note on whatever instrument the channel has; record 1
    // sets the instrument, speed 3 and tempo 40 (two interrupts a tick).
    song.streams = {{note(0, 60, 40)},
                    {effect(0, Effect::SetInstrument, 0), note(0, 60, 40), effect(1, Effect::Speed, 3),
                     effect(1, Effect::Tempo, 40)}};
    song.records = {Record(3, {0}), Record(2, {1})};
    Playing play(song);
    const music::Player& p = play.player();
    play.runBoundaries(5);  // record 1, row 1
    ASSERT_EQ(p.sequencer.songIndex, 1);
    EXPECT_EQ(p.channels[0].instrument, 0);
    EXPECT_EQ(p.sequencer.speed, 3);
    EXPECT_EQ(p.sequencer.tickDividerReload, 2);

    play.runBoundaries(6);  // past the last record: the song restarts at record 0
    EXPECT_EQ(p.sequencer.songIndex, 0);
    EXPECT_EQ(p.sequencer.speed, 6) << "a restart plays at speed 6, not the header's 2 nor the song's 3";
    EXPECT_EQ(p.sequencer.tickDividerReload, 1);
    EXPECT_EQ(play.machine.pit().divisor(), 23863u) << "and at 50 ticks a second again";
    EXPECT_EQ(p.channels[0].instrument, music::kNoInstrument);
    EXPECT_EQ(p.channels[0].volume, 40) << "row 0's note set it again";
    EXPECT_FALSE(play.card.voice(p.channels[0].currentVoice).control.moving())
        << "a note without instrument starts nothing";
    play.runBoundaries(8);
    EXPECT_EQ(play.boundaries[7] - play.boundaries[6], 6u) << "6 ticks of one interrupt each";

    // Channel 1 had nothing to play: the restart stopped both of its voices at VolumeTable[0].
    EXPECT_EQ(play.card.voice(2).volume, 0x394);
    EXPECT_EQ(play.card.voice(3).volume, 0x394);
    EXPECT_FALSE(play.card.voice(3).control.moving());
}

TEST(Sequencer, ARowReadEndsTheEffectsOfTheRowBefore) {
    Song song;
    song.instruments = {Instrument{std::vector<std::uint8_t>(1000, 160), kRate0, 100, 900}};
    song.streams = {
        // clang-format off
        {effect(0, Effect::SetInstrument, 0), note(0, 60, 10), effect(1, Effect::VolumeSlide, 2)},
        {effect(0, Effect::SetInstrument, 0), note(0, 60, 30), effect(1, Effect::Vibrato, 0x8F)},
        // clang-format on
    };
    song.records = {Record(64, {0, 1})};
    Playing play(song);
    const music::Player& p = play.player();
    auto frequency = [&] { return play.card.voice(p.channels[1].currentVoice).frequency; };
    const std::uint16_t base = music::frequencyOf(p, music::PeriodTables[0][24]);
    play.runBoundaries(2);  // row 1 read
    play.runTicks(5);  // its last tick: sliding and swinging
    EXPECT_EQ(p.channels[0].volume, 20);
    EXPECT_NE(frequency(), base);
    play.runTicks(1);  // row 2, with no effect: the detune is taken back
    EXPECT_EQ(frequency(), base);
    play.runTicks(5);
    EXPECT_EQ(p.channels[0].volume, 20) << "the slide lasted its row only";
    EXPECT_EQ(frequency(), base);
}

TEST(Sequencer, TonePortamentoTakesOnlyANoteOfItsOwnRow) {
    Song song;
    song.instruments = {Instrument{std::vector<std::uint8_t>(1000, 160), kRate0, 100, 900}};
    song.streams = {
        {effect(0, Effect::SetInstrument, 0), note(0, 60), effect(1, Effect::TonePortamento, 4), note(2, 67)}};
    song.records = {Record(64, {0})};
    Playing play(song);
    const music::ChannelState& ch = play.player().channels[0];
    play.runBoundaries(2);
    const std::uint8_t voice = ch.currentVoice;
    EXPECT_EQ(ch.memory.portamentoTarget, 0) << "the next row's note is not its target";
    play.runBoundaries(3);
    EXPECT_NE(ch.currentVoice, voice) << "the note of row 2 starts as a note";
    EXPECT_EQ(ch.basePeriod, music::PeriodTables[0][31]);
}

TEST(Sequencer, PerTickEffectsGoOnThroughAPatternDelay) {
    Song song;
    song.instruments = {Instrument{std::vector<std::uint8_t>(1000, 160), kRate0, 100, 900}};
    song.streams = {{effect(0, Effect::SetInstrument, 0), note(0, 60, 10), effect(1, Effect::VolumeSlide, 1),
                     effect(1, Effect::PatternDelay, 3)}};
    song.records = {Record(64, {0})};
    Playing play(song);
    play.runBoundaries(5);  // row 1 read, two row times repeated, row 2 read
    ASSERT_EQ(play.rowsAfter[4], 3);
    // 5 ticks after the read, then 6 on each repeated row time, boundary ticks included.
    EXPECT_EQ(play.player().channels[0].volume, 10 + 5 + 6 + 6);
}

TEST(Sequencer, TheReplacedHandlerRunsWhenTheDivisorSumCarries) {
    struct Case {
        std::uint16_t accumulator;
        std::uint32_t clockTicks;
    };
    const Case cases[] = {{65536 - 23863, 1}, {65535 - 23863, 0}, {65535, 1}, {0, 0}};
    for (const Case& c : cases) {
        Song song;
        song.records = {Record(64)};
        Playing play(song);
        play.runTicks(20);
        play.player().sequencer.chainAccumulator = c.accumulator;
        const std::uint32_t before = pc::bios::timeOfDayTicks(play.machine);
        play.runTicks(1);
        EXPECT_EQ(pc::bios::timeOfDayTicks(play.machine) - before, c.clockTicks) << c.accumulator;
    }
}

TEST(Sequencer, SystemClockKeepsItsPaceWhileThePlayerRuns) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        bool play;
    };
    const Case cases[] = {
        // clang-format off
        {"playing at 50 ticks a second", {}, true},
        {"playing at tempo 250", {effect(0, Effect::Tempo, 250)}, true},
        {"playing at tempo 40", {effect(0, Effect::Tempo, 40)}, true},
        {"installed, not playing", {}, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        Song song;
        song.streams = {c.events};
        song.records = {Record(64, {0})};
        Playing play(song);
        if (!c.play) music::silenceVoices(play.player());
        play.runTicks(16);  // the first row, with its tempo, has been read
        const std::uint32_t before = pc::bios::timeOfDayTicks(play.machine);
        const pc::Time start = play.machine.now();
        while (play.machine.now() - start < 60 * pc::kTimeUnitsPerSecond) play.machine.spin();
        const double ticks = pc::bios::timeOfDayTicks(play.machine) - before;
        EXPECT_NEAR(ticks, 60 * 1193182.0 / 65536, 1.5) << c.name;  // 1,092.4
    }
}

}  // namespace
