/*
 * Drives the player's control calls on an emulated machine and sound card, in the order the
 * program needs: musicStartup, preparePlayer, fixUpModule, startMusic, stopMusic, releasePlayer.
 * musicStartup sets soundOff from its search for a card, and the start, stop, prepare and release
 * calls take that byte to decide whether to act. The tests watch the results from outside, through
 * the log of port accesses, interrupt vector 8, the timer's divisor and the BIOS clock. Time is
 * the machine's own and moves on through spin, so durations can be checked exactly. The last two
 * tests feed the player random data.
 */
#include <gtest/gtest.h>

#include <random>

#include "music/song_fixture.h"
#include "pc/bios.h"
#include "pc/pit.h"

namespace {

using namespace musictest;

// Channel 0 has no stream in the second record, so from row 16 on its voice still sounds from the
// note at row 8. Channel 1 plays the same stream in both records.
Song shortSong() {
    Song song;
    song.instruments = {Instrument{std::vector<std::uint8_t>(3000, 150), kRate0, 0, 2999}};
    song.streams = {{effect(0, Effect::SetInstrument, 0), note(0, 60, 64), note(8, 62)}};
    song.records = {Record(16, {0, 0}), Record(16, {-1, 0})};
    return song;
}

bool cardTouched(const Rig& rig) { return !rig.recorder.log.empty(); }

TEST(MusicControl, SilentModeTouchesNeitherCardNorTimerButStillFixesUp) {
    Rig rig;
    const Layout l = writeSong(rig.machine, kModuleParagraph, shortSong());
    // Vector 8 is the timer interrupt, which the player takes over when it is installed.
    const pc::FarPtr vector = rig.machine.vector(8);
    const std::uint8_t soundOff = pacing::kSilent;
    std::uint16_t pictureA = 0;
    music::preparePlayer(rig.music, soundOff);
    music::fixUpModule(rig.music, kModuleParagraph, pictureA);
    music::startMusic(rig.music, soundOff);
    rig.machine.spin();
    music::stopMusic(rig.music, soundOff);
    music::releasePlayer(rig.music, soundOff);
    EXPECT_FALSE(cardTouched(rig));
    EXPECT_EQ(rig.machine.vector(8), vector);
    // 65536 is the timer's full count, about 18.2 interrupts a second, so nothing has reprogrammed
    // it.
    EXPECT_EQ(rig.machine.pit().divisor(), 65536u);
    // The fix-up takes no soundOff argument: PictureA's place depends on it even when no music
    // plays.
    EXPECT_EQ(pictureA, kModuleParagraph + (l.samples[0] >> 4));
    EXPECT_EQ(rig.player().playerPosition, 0);
}

TEST(MusicControl, StartupChoosesTheModeFromTheCard) {
    {
        Rig rig(std::nullopt);
        std::uint8_t soundOff = 0;
        music::musicStartup(rig.music, soundOff);
        EXPECT_EQ(soundOff, pacing::kSilent);
        // With no card to answer, the search has to try all six bases in ascending order before it
        // gives up.
        EXPECT_EQ(rig.recorder.basesTouched(), (std::vector<std::uint16_t>{0x210, 0x220, 0x230, 0x240, 0x250, 0x260}));
    }
    {
        Rig rig(0x230);
        // Starting from a value that is neither 0 nor FFh shows that startup writes the 0 itself.
        std::uint8_t soundOff = 0x55;
        music::musicStartup(rig.music, soundOff);
        EXPECT_EQ(soundOff, 0);
        EXPECT_EQ(rig.player().port, 0x230);
    }
    {
        // Any value but FFh is music mode for the guards.
        Rig rig;
        ASSERT_TRUE(music::startCard(rig.player(), 0));
        music::preparePlayer(rig.music, 1);
        EXPECT_EQ(rig.machine.vector(8), music::kPlayerTickAddress);
        // 1193182 / 50 is 23863.64, cut to 23863: about 50 interrupts a second.
        EXPECT_EQ(rig.machine.pit().divisor(), 23863u);
    }
}

// The upload runs with interrupts enabled (playerTick leaves the card alone
// while not playing); every other card access of the main program has them
// off, and playback leaves them on.
TEST(MusicControl, CardAccessOfTheMainProgramRunsWithInterruptsOff) {
    Rig rig;
    writeSong(rig.machine, kModuleParagraph, shortSong());
    music::Player& p = rig.player();
    ASSERT_TRUE(music::startCard(p, 0));
    music::installPlayerTimer(p);
    std::uint16_t pictureA = 0;
    music::fixUpModule(rig.machine, kModuleParagraph, pictureA);
    // Runs one operation and reduces its port accesses to the changes of the interrupt flag: on,
    // on, off becomes {true, false}. A single element therefore means the flag was the same at
    // every access. An operation that touches no port gives an empty list and fails the
    // comparison.
    auto flags = [&rig](auto operation) {
        rig.recorder.log.clear();
        operation();
        std::vector<bool> seen;
        for (const PortAccess& a : rig.recorder.log)
            if (seen.empty() || seen.back() != a.interruptsEnabled) seen.push_back(a.interruptsEnabled);
        return seen;
    };
    EXPECT_EQ(flags([&] { music::loadModule(p, pc::FarPtr{0, kModuleParagraph}); }), std::vector<bool>{true});
    EXPECT_EQ(flags([&] { music::setMasterVolume(p, 40); }), std::vector<bool>{false});
    EXPECT_EQ(flags([&] { music::startPlayback(p); }), std::vector<bool>{false});
    EXPECT_TRUE(rig.machine.interruptsEnabled());
    // Called with interrupts already off, silenceVoices must put back the flag it found; simply
    // enabling them at its end would pass every other check here.
    rig.machine.disableInterrupts();
    EXPECT_EQ(flags([&] { music::silenceVoices(p); }), std::vector<bool>{false});
    EXPECT_FALSE(rig.machine.interruptsEnabled()) << "the caller's flag comes back";
    rig.machine.enableInterrupts();
    EXPECT_EQ(flags([&] { music::restoreTimer(p); }), std::vector<bool>{false});
    EXPECT_TRUE(rig.machine.interruptsEnabled());
}

TEST(MusicControl, PlaysFromStartMusicUntilStopMusicAndGivesTheTimerBack) {
    Rig rig;
    writeSong(rig.machine, kModuleParagraph, shortSong());
    std::uint8_t soundOff = 0;
    music::musicStartup(rig.music, soundOff);
    ASSERT_EQ(soundOff, 0);
    // Taken after startup but before preparePlayer replaces the handler, so it is the value
    // releasePlayer has to restore.
    const pc::FarPtr biosVector = rig.machine.vector(8);
    music::preparePlayer(rig.music, soundOff);
    rig.countTicks();
    std::uint16_t pictureA = 0;
    music::fixUpModule(rig.music, kModuleParagraph, pictureA);
    music::startMusic(rig.music, soundOff);
    EXPECT_TRUE(rig.machine.interruptsEnabled());
    EXPECT_EQ(rig.player().masterVolume, 58);

    const pc::Time start = rig.machine.now();
    while (rig.player().playerPosition < 20) rig.machine.spin();
    // Position 20 is the first boundary after 15 ticks plus 19 rows of 6: 129 ticks, or about 2.58
    // seconds.
    EXPECT_NEAR(pc::timeToSeconds(rig.machine.now() - start), (15 + 19 * 6) * 23863.0 / 1193182.0, 1e-6);
    EXPECT_TRUE(rig.card.voice(rig.player().channels[0].currentVoice).control.moving());

    music::stopMusic(rig.music, soundOff);
    const std::uint16_t stopped = rig.player().playerPosition;
    const std::uint32_t clock = pc::bios::timeOfDayTicks(rig.machine);
    rig.runTicks(100);
    EXPECT_EQ(rig.player().playerPosition, stopped) << "no more rows";
    // The handler stays installed after stopMusic and still passes ticks on. 100 interrupts of
    // 23863 counts make 36.4 clock ticks; the tolerance covers where in a tick the measurement
    // began.
    EXPECT_NEAR(pc::bios::timeOfDayTicks(rig.machine) - clock, 100 * 23863.0 / 65536, 1.0) << "the clock still runs";
    for (unsigned v = 0; v < 32; ++v) {
        EXPECT_FALSE(rig.card.voice(v).control.moving()) << v;
        EXPECT_EQ(rig.card.voice(v).volume, 0) << v;
    }

    // Cleared so that the last entry checked below comes from the release and not from earlier
    // playback.
    rig.recorder.log.clear();
    music::releasePlayer(rig.music, soundOff);
    EXPECT_EQ(rig.machine.vector(8), biosVector);
    // The release programs FFFFh, one count less than the 65536 of a timer the player has not
    // touched.
    EXPECT_EQ(rig.machine.pit().divisor(), 0xFFFFu);
    ASSERT_FALSE(rig.recorder.log.empty());
    EXPECT_EQ(rig.recorder.log.back().port, 0x240);
    EXPECT_EQ(rig.recorder.log.back().value, 2) << "line output off";
    EXPECT_TRUE(rig.machine.interruptsEnabled());
}

// Whatever the block holds, the player stays inside machine memory (the
// sanitizer builds see any stray host access), never hangs, and keeps its own
// state in shape. Pure noise may well have the fix-up "relocate" words of the
// vector table or of the header itself, as it would on DOS; a song whose
// layout holds but whose every event, count and parameter is hostile must
// still be played row by row with the system clock at its pace. (A volume
// above 64 has no defined result, so only voices and instruments are checked.)
bool channelsInShape(const music::Player& p) {
    for (unsigned c = 0; c < music::kChannels; ++c) {
        const music::ChannelState& ch = p.channels[c];
        // Each channel owns two voices and no others: channel 3 may use 6 or 7.
        if (ch.currentVoice != 2 * c && ch.currentVoice != 2 * c + 1) return false;
        // kNoInstrument is exempt because it marks a channel with no instrument set; any other
        // value has to be a valid index.
        if (ch.instrument != music::kNoInstrument && ch.instrument >= p.instrumentCount) return false;
    }
    return true;
}

TEST(MusicControl, MalformedModulesDoNotStopTheShow) {
    // Seed 0 fills the block with FFh, the largest value for every count and reference; the other
    // seeds fill it with repeatable noise.
    for (std::uint32_t seed = 0; seed < 4; ++seed) {
        Rig rig;
        std::mt19937 random(seed);
        const std::uint32_t base = pc::FarPtr{0, kModuleParagraph}.linear();
        for (std::uint32_t i = 0; i < 172016; ++i)
            *rig.machine.at(base + i) = seed == 0 ? 0xFF : static_cast<std::uint8_t>(random());
        std::uint8_t soundOff = 0;
        music::musicStartup(rig.music, soundOff);
        ASSERT_EQ(soundOff, 0);
        const pc::FarPtr bios = rig.machine.vector(8);
        music::preparePlayer(rig.music, soundOff);
        std::uint16_t pictureA = 0;
        music::fixUpModule(rig.music, kModuleParagraph, pictureA);
        music::startMusic(rig.music, soundOff);
        const pc::Time start = rig.machine.now();
        while (rig.machine.now() - start < 5 * pc::kTimeUnitsPerSecond) rig.machine.spin();
        // Checked while the song is still playing, before stopMusic can alter the channels.
        EXPECT_TRUE(channelsInShape(rig.player())) << "seed " << seed;
        music::stopMusic(rig.music, soundOff);
        music::releasePlayer(rig.music, soundOff);
        EXPECT_EQ(rig.machine.vector(8), bios) << "seed " << seed;
    }
}

TEST(MusicControl, HostileEventsAreStillPlayedRowByRow) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        auto byte = [&random] { return static_cast<std::uint8_t>(random()); };
        Song song;
        song.channels = 8;
        song.speed = static_cast<std::uint8_t>(1 + random() % 8);
        // The third instrument has no sample, so events can also select an empty one.
        song.instruments = {Instrument{std::vector<std::uint8_t>(2000, 100), kRate0, 10, 1990},
                            Instrument{std::vector<std::uint8_t>(700, 30), 7897}, Instrument{}};
        for (int s = 0; s < 8; ++s) {
            std::vector<Event> events;
            for (int e = 0; e < 300; ++e) {
                const std::uint8_t code = byte();
                // Five events share each row, so the 300 cover rows 0 to 59 in ascending order.
                // Records may have up to 80 rows and then run on without events.
                Event ev{static_cast<std::uint8_t>(e / 5), code, byte()};
                if (code == music::effectCode(Effect::Tempo) && ev.parameter < 32)  // tempo: keep it at 32 and above
                    ev.parameter = static_cast<std::uint8_t>(32 + ev.parameter);
                events.push_back(ev);
            }
            song.streams.push_back(events);
        }
        for (int k = 0; k < 12; ++k) {
            Record r(static_cast<std::uint16_t>(1 + random() % 80));
            // About a third of the channels get no stream; the rest pick one of the eight, often
            // the same one as another channel.
            for (int c = 0; c < 8; ++c) r.streams[c] = random() % 3 == 0 ? -1 : static_cast<int>(random() % 8);
            song.records.push_back(r);
        }
        Rig rig;
        writeSong(rig.machine, kModuleParagraph, song);
        std::uint8_t soundOff = 0;
        music::musicStartup(rig.music, soundOff);
        music::preparePlayer(rig.music, soundOff);
        bool inShape = true;
        rig.countTicks();
        std::uint16_t pictureA = 0;
        music::fixUpModule(rig.music, kModuleParagraph, pictureA);
        music::startMusic(rig.music, soundOff);
        // Looks at the state on every tick. Once false, inShape stays false, so a bad state that
        // later mends itself still fails the test.
        rig.onTick = [&] { inShape = inShape && channelsInShape(rig.player()); };
        const std::uint32_t clock = pc::bios::timeOfDayTicks(rig.machine);
        const pc::Time start = rig.machine.now();
        while (rig.machine.now() - start < 20 * pc::kTimeUnitsPerSecond) rig.machine.spin();
        EXPECT_TRUE(inShape) << "seed " << seed;
        // The bound is low because random events can stretch rows: at speed 255 and 50 ticks a
        // second, one row lasts 5.1 seconds.
        EXPECT_GT(rig.player().playerPosition, 10) << "seed " << seed;
        // 20 seconds are 364.1 clock ticks, however often tempo events have changed the divisor on
        // the way.
        EXPECT_NEAR(pc::bios::timeOfDayTicks(rig.machine) - clock, 20 * 1193182.0 / 65536, 1.5) << "seed " << seed;
    }
}

}  // namespace
