#include <gtest/gtest.h>

#include "music/card.h"
#include "music/effects.h"
#include "music/song_fixture.h"
#include "music/tables.h"

namespace {

using namespace musictest;
using music::EffectMode;
using music::PeriodTables;

// Two instruments: 0 looped from 100 to 900 of its 1,000 bytes, 1 played
// once (500 bytes, finetune +1), an empty one (2), on a card that is set up,
// with playback started but no time passing unless a test lets it.
Song benchSong(std::vector<std::vector<Event>> streams = {}) {
    Song song;
    song.instruments = {
        // clang-format off
        Instrument{std::vector<std::uint8_t>(1000, 160), kRate0, 100, 900},
        Instrument{std::vector<std::uint8_t>(500, 90), 8427},
        Instrument{},
        // clang-format on
    };
    song.streams = std::move(streams);
    song.records = {Record(64, {song.streams.empty() ? -1 : 0})};
    return song;
}

struct Bench : Rig {
    explicit Bench(const Song& song = benchSong()) { startSong(song); }
    music::ChannelState& ch(unsigned c = 0) { return player().channels[c]; }
    void effect(Effect e, std::uint8_t parameter, unsigned c = 0) {
        music::selectVoice(player(), ch(c).currentVoice);
        music::runEffect(player(), c, e, parameter);
    }
    void tick(unsigned c = 0) {
        music::selectVoice(player(), ch(c).currentVoice);
        music::runMode(player(), c);
    }
    const pc::Gf1Voice& sounding(unsigned c = 0) { return card.voice(ch(c).currentVoice); }
    std::uint16_t frequency(std::uint16_t period) const { return music::frequencyOf(music.player, period); }
    // Lets the song play up to the n-th row boundary (n = 1: row 0 has been read).
    void playRows(unsigned n) {
        while (player().playerPosition < n) machine.spin();
    }
};

TEST(Effects, VolumeSums) {
    struct Case {
        std::uint8_t volume, step, expected;
    };
    const Case cases[] = {
        // clang-format off
        {4, 0xF8, 0},   // -8 from 4
        {60, 8, 64},    // +8 from 60
        {64, 1, 64},
        {20, 0x40, 64}, // 84 is too loud
        {50, 0x7F, 0},  // 177 counts as below 0
        {10, 0, 10},
        {30, 0xF6, 20},
        {64, 0x40, 64}, // 128, the largest sum that is too loud
        {1, 0x80, 0},   // 129, the first that is below 0
        {0, 0x41, 64},
        // clang-format on
    };
    for (const Case& c : cases) {
        Bench b;
        b.ch().volume = c.volume;
        b.effect(Effect::VolumeSlide, c.step);
        EXPECT_EQ(b.ch().effectMode, EffectMode::VolumeSlide);
        b.tick();
        EXPECT_EQ(b.ch().volume, c.expected) << int(c.volume) << " + " << int(c.step);
        // fine volume (17) sums alike, but sets the level at once
        Bench f;
        f.ch().volume = c.volume;
        f.effect(Effect::FineVolume, c.step);
        EXPECT_EQ(f.ch().volume, c.expected) << int(c.volume) << " + " << int(c.step);
        if (c.expected != c.volume) { EXPECT_EQ(f.sounding().volume, music::cardVolume(f.player(), c.expected) >> 4); }
    }
}

TEST(Effects, PeriodSlidesStopAt113And856) {
    struct Case {
        Effect effect;
        std::uint16_t period;
        std::uint8_t step;
        std::uint16_t expected;
    };
    const Case cases[] = {
        // clang-format off
        {Effect::PeriodSlide, 118, 0xF8, 113},     {Effect::PeriodSlide, 850, 8, 856},
        {Effect::PeriodSlide, 400, 0x80, 272},     {Effect::PeriodSlide, 5, 0x80, 113},  // past 0 too
        {Effect::PeriodSlide, 1712, 1, 856},       {Effect::FinePeriodSlide, 400, 0x80, 528},
        {Effect::FinePeriodSlide, 120, 0xF0, 113}, {Effect::FinePeriodSlide, 850, 8, 856},
        {Effect::FinePeriodSlide, 300, 0xFF, 299},
        // clang-format on
    };
    for (const Case& c : cases) {
        Bench b;
        b.ch().basePeriod = c.period;
        b.effect(c.effect, c.step);
        if (c.effect == Effect::PeriodSlide) {
            EXPECT_EQ(b.ch().effectMode, EffectMode::PeriodSlide);
            b.tick();
        }
        EXPECT_EQ(b.ch().basePeriod, c.expected) << int(c.effect) << ": " << c.period << " by " << int(c.step);
        EXPECT_EQ(b.sounding().frequency, b.frequency(c.expected));
    }
    Bench b;  // a period slide of 0 sets nothing
    b.ch().effectMode = EffectMode::None;
    b.effect(Effect::PeriodSlide, 0);
    EXPECT_EQ(b.ch().effectMode, EffectMode::None);
}

TEST(Effects, VibratoSwingsAroundTheBasePeriod) {
    Bench b;
    b.ch().basePeriod = 400;
    b.effect(Effect::Vibrato, 0x1F);  // speed 4, depth 15
    EXPECT_EQ(b.ch().memory.vibratoSpeed, 4);
    b.ch().memory.vibratoPosition = 60;
    b.tick();  // position 64: the sine's peak, first half: down
    EXPECT_EQ(b.sounding().frequency, b.frequency(400 - 29));
    b.ch().memory.vibratoPosition = 188;
    b.tick();  // 192: the peak of the second half: up
    EXPECT_EQ(b.sounding().frequency, b.frequency(400 + 29));
    EXPECT_EQ(b.ch().basePeriod, 400);
    b.ch().basePeriod = 60;
    b.ch().memory.vibratoPosition = 60;
    b.tick();
    EXPECT_EQ(b.sounding().frequency, b.frequency(54)) << "limited to 54";
    b.ch().basePeriod = 1860;  // 1889 would sound lower than 1814 does
    b.ch().memory.vibratoPosition = 188;
    b.tick();
    EXPECT_EQ(b.sounding().frequency, b.frequency(1814)) << "limited to 1814";
    b.effect(Effect::Vibrato, 0);  // no parameter: the memories go on
    EXPECT_EQ(b.ch().memory.vibratoDepth, 15);
    EXPECT_EQ(b.ch().memory.vibratoSpeed, 4);
}

TEST(Effects, ArpeggioCyclesThroughThreeNotes) {
    struct Case {
        std::uint8_t finetune, note, parameter;
        std::vector<int> notes;  // sounded on the ticks after the row; -1: past the table, no period
    };
    const Case cases[] = {
        // clang-format off
        {0, 24, 0x37, {27, 31, 24, 27, 31}},
        {0, 0, 0x00, {0, 0, 0, 0}},          // the table's first entry
        {0, 57, 0x12, {58, 59, 57, 58}},     // up to its last
        {15, 44, 0xFF, {59, 59, 44, 59}},    // the last table, the largest offsets
        {0, 59, 0x10, {-1, 59, 59, -1}},     // one past the last entry: the voice stands still
        {0, 50, 0xF0, {-1, 50, 50, -1}},
        // clang-format on
    };
    for (const Case& c : cases) {
        Bench b;
        b.ch().instrument = 0;
        b.player().instruments[0].periodTable = c.finetune;
        b.ch().noteIndex = c.note;
        b.ch().basePeriod = PeriodTables[c.finetune][c.note];
        b.effect(Effect::Arpeggio, c.parameter);
        for (int note : c.notes) {
            b.tick();
            const std::uint16_t period = note < 0 ? 0 : PeriodTables[c.finetune][note];
            EXPECT_EQ(b.sounding().frequency, b.frequency(period))
                << "table " << int(c.finetune) << ", note " << int(c.note) << " with " << int(c.parameter) << ": "
                << note;
        }
        EXPECT_EQ(b.ch().basePeriod, PeriodTables[c.finetune][c.note]);
    }
}

TEST(Effects, VibratoAndTremoloAtTheEndsOfTheSine) {
    // Each tick moves the position first (8 bits, wrapping); the sine's
    // index is position / 4 mod 32 and bit 7 the half of the wave. Tremolo
    // lowers the level by the depth less depth x sine / 256, in both halves.
    struct Case {
        std::uint8_t position;  // before the tick
        std::uint8_t parameter;  // of both effects: speed x4 in the high nibble, depth in the low
        int detune;  // of period 400
        std::uint8_t volume, level;  // the channel's volume, and the level tremolo sets
    };
    const Case cases[] = {
        // clang-format off
        {0, 0x1F, -2, 40, 26},      // 4: index 1 (sine 25), the first half: down
        {120, 0x1F, -2, 40, 26},    // 124: index 31, the first half's last
        {124, 0x1F, 0, 40, 25},     // 128: index 0 of the second half: no detune, the whole depth down
        {240, 0x3F, 2, 40, 26},     // 252: index 31 of the second half: up
        {250, 0x2F, 0, 40, 25},     // 258 wraps to 2: index 0
        {60, 0x11, -1, 64, 63},     // 64: the peak, depth 1
        {60, 0x1F, -29, 0, 0},      // the peak, depth 15; tremolo takes no volume below 0
        {124, 0x1F, 0, 64, 49},     // from full volume the whole depth down
        {124, 0x1F, 0, 10, 0},      // a depth above the volume gives 0
        // clang-format on
    };
    for (const Case& c : cases) {
        Bench v;
        v.ch().basePeriod = 400;
        v.ch().memory.vibratoPosition = c.position;
        v.effect(Effect::Vibrato, c.parameter);
        v.tick();
        EXPECT_EQ(v.sounding().frequency, v.frequency(static_cast<std::uint16_t>(400 + c.detune)))
            << "vibrato " << int(c.parameter) << " from " << int(c.position);
        Bench t;
        t.ch().volume = c.volume;
        t.ch().memory.tremoloPosition = c.position;
        t.effect(Effect::Tremolo, c.parameter);
        t.tick();
        EXPECT_EQ(t.sounding().volume, music::VolumeTable[c.level * 58 / 64] >> 4)
            << "tremolo " << int(c.parameter) << " from " << int(c.position) << " at volume " << int(c.volume);
        EXPECT_EQ(t.ch().volume, c.volume);
    }
}

TEST(Effects, PortamentoStopsAtItsTargetFromEitherSide) {
    struct Case {
        std::uint16_t from, target;
        std::uint8_t speed;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {400, 300, 10, 390}, {300, 400, 10, 310}, {300, 400, 200, 400}, {400, 300, 255, 300}, {300, 300, 5, 300},
    };
    for (const Case& c : cases) {
        for (Effect e : {Effect::TonePortamento, Effect::PortamentoVolumeSlide}) {
            Bench b;
            b.ch().basePeriod = c.from;
            b.ch().memory.portamentoTarget = c.target;
            b.ch().memory.portamentoSpeed = c.speed;
            b.effect(e, 0);  // no new speed, no volume step
            b.tick();
            EXPECT_EQ(b.ch().basePeriod, c.expected) << int(e) << ": " << c.from << " to " << c.target;
            EXPECT_EQ(b.sounding().frequency, b.frequency(c.expected));
            EXPECT_EQ(b.ch().memory.portamentoSpeed, c.speed) << "a parameter of 0 keeps the speed";
        }
    }
}

TEST(Effects, TremoloSetsTheLevelAtOnceAndKeepsTheVolume) {
    Bench b;
    b.ch().volume = 40;
    b.effect(Effect::Tremolo, 0x4F);  // speed 16, depth 15
    b.tick();  // position 16: sine 98, swing 15 x 98 / 256 - 15 = -10
    EXPECT_EQ(b.sounding().volume, music::VolumeTable[30 * 58 / 64] >> 4);
    EXPECT_EQ(b.ch().volume, 40);
}

TEST(Effects, NoteStartsOnTheOtherVoiceOfThePair) {
    Bench b;
    music::ChannelState& ch = b.ch(1);
    ch.instrument = 0;
    ch.volume = 64;
    ch.notePeriod = 428;
    music::startNote(b.player(), 1);
    EXPECT_EQ(ch.currentVoice, 3);
    const pc::Gf1Voice& looped = b.card.voice(3);
    EXPECT_TRUE(looped.control.loop);
    EXPECT_TRUE(looped.control.moving());
    EXPECT_EQ(looped.position >> 9, 0u);
    EXPECT_EQ(looped.start >> 9, 100u);
    EXPECT_EQ(looped.end >> 9, 900u);
    EXPECT_EQ(looped.frequency, b.frequency(428));
    EXPECT_EQ(looped.rampEnd, music::cardVolume(b.player(), 64) >> 8);
    EXPECT_EQ(ch.basePeriod, 428);
    b.machine.spin();  // a few milliseconds: the ramp up has arrived
    b.catchUpCard();
    // (the card's ramp stops on its last step short of the end: within one step of 63)
    EXPECT_NEAR(b.card.voice(3).volume, music::cardVolume(b.player(), 64) >> 4, 63);

    ch.instrument = 1;
    b.effect(Effect::SampleOffset, 2, 1);  // sample offset 512
    music::startNote(b.player(), 1);
    EXPECT_EQ(ch.currentVoice, 2);
    const pc::Gf1Voice& once = b.card.voice(2);
    EXPECT_FALSE(once.control.loop);
    EXPECT_EQ(once.position >> 9, 1000u + 512);
    EXPECT_EQ(once.end >> 9, 1499u) << "the sample's last byte";
    EXPECT_EQ(ch.effectMode, EffectMode::None) << "the offset is used up";
    // The note before fades to the floor on voice 3 and goes on playing there.
    EXPECT_EQ(b.card.voice(3).rampStart, music::kFloorLevel);
    EXPECT_TRUE(b.card.voice(3).rampControl.decreasing);
    EXPECT_TRUE(b.card.voice(3).control.moving());
}

TEST(Effects, RowEventsOnTheStream) {
    Bench b(benchSong({{
        // clang-format off
        effect(0, Effect::SetInstrument, 0), note(0, 60, 50),  // row 0: instrument 0, period 428
        note(1, 62, 0xFF),                 // row 1: volume kept
        effect(2, Effect::TonePortamento, 4), note(2, 64, 30),  // row 2: glide to 339, no new note
        note(3, 62, 0),                    // row 3: volume 0: very low, still playing
        effect(4, Effect::SetInstrument, 2), note(4, 60, 40),  // row 4: instrument 2 is empty: none
        effect(5, Effect::SetInstrument, 1), note(5, 60), effect(5, Effect::NoteCut, 0),  // row 5: a cut of 0 takes the note back
        // clang-format on
    }}));
    music::ChannelState& ch = b.ch();
    b.playRows(1);
    EXPECT_EQ(ch.volume, 50);
    EXPECT_EQ(ch.basePeriod, 428);
    EXPECT_EQ(ch.currentVoice, 1);

    b.playRows(2);
    EXPECT_EQ(ch.volume, 50);
    EXPECT_EQ(ch.currentVoice, 0);

    b.playRows(3);
    EXPECT_EQ(ch.currentVoice, 0) << "portamento consumed the note";
    EXPECT_EQ(ch.memory.portamentoTarget, PeriodTables[0][28]);
    EXPECT_EQ(ch.volume, 30);
    EXPECT_EQ(ch.basePeriod, PeriodTables[0][26]) << "row 1's note";
    const std::uint16_t start = ch.basePeriod;
    b.runTicks(1);
    EXPECT_EQ(ch.basePeriod, start - 4);
    EXPECT_EQ(b.sounding().frequency, b.frequency(static_cast<std::uint16_t>(start - 4)));
    ch.memory.portamentoSpeed = 200;
    b.runTicks(1);
    EXPECT_EQ(ch.basePeriod, PeriodTables[0][28]) << "does not pass the target";

    b.playRows(4);
    EXPECT_EQ(ch.volume, 0);
    EXPECT_TRUE(b.sounding().control.moving());
    const std::uint8_t voiceBeforeEmpty = ch.currentVoice;

    b.playRows(5);
    EXPECT_EQ(ch.instrument, music::kNoInstrument);
    EXPECT_NE(ch.currentVoice, voiceBeforeEmpty);
    EXPECT_FALSE(b.sounding().control.moving()) << "nothing starts";
    EXPECT_EQ(b.card.voice(voiceBeforeEmpty).rampStart, music::kFloorLevel) << "the old note fades";
    EXPECT_TRUE(b.card.voice(voiceBeforeEmpty).control.moving());

    const std::uint8_t voiceBeforeCut = ch.currentVoice;
    b.playRows(6);
    EXPECT_EQ(ch.instrument, 1);
    EXPECT_EQ(ch.currentVoice, voiceBeforeCut) << "no note started";
}

TEST(Effects, SetVolumeToTheSameValueDoesNothing) {
    Bench b;
    b.ch().volume = 10;
    music::selectVoice(b.player(), b.ch().currentVoice);
    const std::size_t before = b.recorder.log.size();
    music::runEffect(b.player(), 0, Effect::SetVolume, 10);
    EXPECT_EQ(b.recorder.log.size(), before);
    music::runEffect(b.player(), 0, Effect::SetVolume, 11);
    EXPECT_EQ(b.ch().volume, 11);
    EXPECT_GT(b.recorder.log.size(), before);
    EXPECT_TRUE(b.sounding().rampControl.running());
}

TEST(Effects, CountedEffects) {
    Bench b;
    music::ChannelState& ch = b.ch();
    ch.instrument = 0;
    ch.volume = 40;

    b.effect(Effect::NoteCut, 2);  // note cut after two ticks
    b.tick();
    EXPECT_EQ(ch.volume, 40);
    b.tick();
    EXPECT_EQ(ch.volume, 0);
    EXPECT_EQ(b.sounding().rampRate.toByte(), 9) << "the slower rate stays with the voice";
    EXPECT_EQ(b.sounding().rampStart, music::kFloorLevel);
    b.tick();  // only exactly at 0
    EXPECT_EQ(b.sounding().rampRate.toByte(), 9);

    ch.volume = 40;
    b.effect(Effect::Retrigger, 3);  // retrigger every third tick, and after this row's events
    EXPECT_TRUE(ch.triggerPending);
    ch.triggerPending = false;
    std::uint8_t voice = ch.currentVoice;
    b.tick();
    b.tick();
    EXPECT_EQ(ch.currentVoice, voice);
    b.tick();
    EXPECT_NE(ch.currentVoice, voice);
    voice = ch.currentVoice;
    b.tick();
    b.tick();
    b.tick();
    EXPECT_NE(ch.currentVoice, voice) << "and again after the interval";

    b.effect(Effect::RestartDelay, 2);  // restart after two ticks
    voice = ch.currentVoice;
    b.tick();
    EXPECT_EQ(ch.currentVoice, voice);
    b.tick();
    EXPECT_NE(ch.currentVoice, voice);
    EXPECT_EQ(ch.effectMode, EffectMode::None);
    b.effect(Effect::Retrigger, 4);  // a mode in force, which a delay of 0 ends
    b.effect(Effect::RestartDelay, 0);
    EXPECT_EQ(ch.effectMode, EffectMode::None);
}

// Counts of 1, the smallest that act: on the first tick after the row.
TEST(Effects, CountedEffectsOfOneActOnTheFirstTick) {
    for (Effect e : {Effect::NoteCut, Effect::Retrigger, Effect::RestartDelay}) {
        Bench b;
        music::ChannelState& ch = b.ch();
        ch.instrument = 0;
        ch.volume = 40;
        b.effect(e, 1);
        ch.triggerPending = false;
        const std::uint8_t voice = ch.currentVoice;
        b.tick();
        if (e == Effect::NoteCut) {
            EXPECT_EQ(ch.volume, 0) << "cut";
        } else {
            EXPECT_NE(ch.currentVoice, voice) << int(e) << ": the note starts again";
        }
        if (e == Effect::Retrigger) {
            b.tick();
            EXPECT_EQ(ch.currentVoice, voice) << "and again on every tick";
        }
    }
}

TEST(Effects, InstrumentFinetuneAndPan) {
    Bench b;
    music::ChannelState& ch = b.ch();
    b.effect(Effect::SetInstrument, 1);
    EXPECT_EQ(ch.instrument, 1);
    b.effect(Effect::SetInstrument, 2);
    EXPECT_EQ(ch.instrument, music::kNoInstrument) << "no sample";
    b.effect(Effect::SetInstrument, 3);
    EXPECT_EQ(ch.instrument, music::kNoInstrument) << "beyond the count";
    b.effect(Effect::SetFinetune, 5);
    b.effect(Effect::SetInstrument, 0);
    b.effect(Effect::SetFinetune, 0x13);  // mod 16
    EXPECT_EQ(b.player().instruments[0].periodTable, 3);
    EXPECT_EQ(music::notePeriodOf(b.player(), 0, 24), PeriodTables[3][24]);

    struct Pan {
        std::uint8_t parameter, pan;
    };
    const Pan pans[] = {{0xC4, 0}, {60, 15}, {0, 7}, {3, 7}, {4, 8}, {0xFF, 7}, {0xF0, 5}, {0xF4, 6}};
    for (const Pan& p : pans) {
        b.effect(Effect::SetPan, p.parameter);
        EXPECT_EQ(b.sounding().pan, p.pan) << int(p.parameter);
    }
    const std::uint8_t other = ch.currentVoice ^ 1;
    EXPECT_EQ(b.card.voice(other).pan, 5) << "the pair's other voice keeps its pan";
}

TEST(Effects, SlidesCombinedWithVolume) {
    Bench b;
    music::ChannelState& ch = b.ch();
    ch.volume = 20;
    ch.basePeriod = 400;
    ch.memory.portamentoTarget = 300;
    ch.memory.portamentoSpeed = 10;
    b.effect(Effect::PortamentoVolumeSlide, 0x02);
    b.tick();
    EXPECT_EQ(ch.basePeriod, 390);
    EXPECT_EQ(ch.volume, 22);
    b.effect(Effect::VibratoVolumeSlide, 0xFE);
    ch.memory.vibratoDepth = 15;
    ch.memory.vibratoSpeed = 4;
    ch.memory.vibratoPosition = 188;
    b.tick();
    EXPECT_EQ(b.sounding().frequency, b.frequency(390 + 29));
    EXPECT_EQ(ch.volume, 20);
}

}  // namespace
