/*
 * Runs the card side of the music player against an emulated sound card and checks the results in
 * the player's fields, in card memory and voices, and in the log of port accesses. The tests
 * follow the order the player needs: startCard finds and sets up the card, loadModule then copies
 * a module's samples into card memory, and volume changes come last, once the timer is installed
 * and playback has begun. State is shared only within a test, since each one builds its own
 * machine and player. Expected values are mostly written out as literals, so a change in rounding,
 * probing order or address layout shows up here.
 */
#include <gtest/gtest.h>

#include "music/card.h"
#include "music/module.h"
#include "music/song_fixture.h"
#include "pc/gf1.h"
#include "pc/gf1_regs.h"
#include "pc/pit.h"

namespace {

using namespace musictest;
using music::CardPort;
using music::CardRegister;

// A port of the card where the rig puts it, the default base.
constexpr std::uint16_t cardPortAt(std::uint16_t offset) {
    return static_cast<std::uint16_t>(pc::Gf1::kDefaultBase + offset);
}
using music::InstrumentRecord;

// The candidate bases in the order startCard tries them. Comparisons are of whole vectors, so the
// order matters as well as the set.
const std::vector<std::uint16_t> kAllSix{0x210, 0x220, 0x230, 0x240, 0x250, 0x260};

// Pins the precedence: a non-zero argument wins over ULTRASND, a readable ULTRASND wins over the
// search, and the search runs only when neither gives a port. A port named by the argument or the
// setting is final: if no card answers there, startCard fails without trying the other candidates.
TEST(StartCard, FindsThePortAsTheEnvironmentAndTheArgumentSay) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> card;  // where a card sits, if anywhere
        std::vector<std::string> environment;
        // 0 means no port was given, which leaves the choice to the environment.
        std::uint16_t argument;
        bool found;
        // Stays 0 when no card is found.
        std::uint16_t port;
        // Bases touched, in order. The search stops at the first that answers, so a card at 240h
        // gives 210h, 220h, 230h, 240h and nothing after.
        std::vector<std::uint16_t> probed;
    };
    const Case cases[] = {
        // clang-format off
        {"first item only", 0x240, {"PATH=C:\\", "ULTRASND=240,5,11,1,5"}, 0, true, 0x240, {0x240}},
        {"lower-case digits", 0x2A0, {"ULTRASND=2a0,1"}, 0, true, 0x2A0, {0x2A0}},
        {"ended by a full stop", 0x230, {"ULTRASND=230.1"}, 0, true, 0x230, {0x230}},
        {"ended by a tab", 0x220, {"ULTRASND=220\t1"}, 0, true, 0x220, {0x220}},
        {"ended by a blank", 0x260, {"ULTRASND=260 1"}, 0, true, 0x260, {0x260}},
        {"letter O for zero", 0x240, {"ULTRASND=24O,5,11"}, 0, true, 0x240, {0x210, 0x220, 0x230, 0x240}},
        {"blank after =", 0x240, {"ULTRASND= 240,5"}, 0, true, 0x240, {0x210, 0x220, 0x230, 0x240}},
        {"empty value", 0x250, {"ULTRASND="}, 0, true, 0x250, {0x210, 0x220, 0x230, 0x240, 0x250}},
        {"name ends in the letters", 0x220, {"XULTRASND=220,3"}, 0, true, 0x220, {0x220}},
        {"letters inside a value", 0x230, {"NOTE=ULTRASND=230"}, 0, true, 0x230, {0x230}},
        {"no = before the entry ends", 0x260, {"ULTRASND", "X=1"}, 0, true, 0x260, kAllSix},
        {"a malformed match, then a good one", 0x250, {"ULTRASNDX=G", "ULTRASND=250"}, 0, true, 0x250, {0x250}},
        {"lower-case name is not it", 0x240, {"ultrasnd=220"}, 0, true, 0x240, {0x210, 0x220, 0x230, 0x240}},
        {"given port only", 0x250, {"ULTRASND=240"}, 0x250, true, 0x250, {0x250}},
        {"given port, no card there", 0x240, {}, 0x250, false, 0, {0x250}},
        {"setting names an empty port", 0x220, {"ULTRASND=240"}, 0, false, 0, {0x240}},
        {"no setting: last candidate", 0x260, {}, 0, true, 0x260, kAllSix},
        {"no card anywhere", std::nullopt, {}, 0, false, 0, kAllSix},
        // clang-format on
    };
    for (const Case& c : cases) {
        // A new rig for every case, so that the port, the ready flag and the access log carry
        // nothing over from the case before.
        Rig rig(c.card, c.environment);
        EXPECT_EQ(music::startCard(rig.player(), c.argument), c.found) << c.name;
        EXPECT_EQ(rig.player().port, c.port) << c.name;
        EXPECT_EQ(rig.player().cardReady, c.found) << c.name;
        EXPECT_EQ(rig.recorder.basesTouched(), c.probed) << c.name;
    }
}

TEST(StartCard, SetsUpTheCardAndItsFrequencyTable) {
    Rig rig;
    // Voices as another program might leave them: loud, playing, ramping slowly.
    pc::Machine& m = rig.machine;
    // The card is taken out of reset first, so that the voice writes below act on a running card.
    m.out8(cardPortAt(CardPort::kRegisterSelect), CardRegister::kReset);
    m.out8(cardPortAt(CardPort::kData8), pc::gf1::kRun);
    for (std::uint8_t v = 0; v < 32; ++v) {
        // The registers below belong to the selected voice, and a data write goes to the register
        // selected last, so voice, register, data is the order to keep.
        m.out8(cardPortAt(CardPort::kVoiceSelect), v);
        m.out8(cardPortAt(CardPort::kRegisterSelect), CardRegister::kVolume);
        m.out16(cardPortAt(CardPort::kData16), 0xF000);
        m.out8(cardPortAt(CardPort::kRegisterSelect), CardRegister::kRampRate);
        m.out8(cardPortAt(CardPort::kData8), 0x01);  // the slowest step at scale 0
        m.out8(cardPortAt(CardPort::kRegisterSelect), CardRegister::kRampControl);
        m.out8(cardPortAt(CardPort::kData8), CardRegister::kRampUp);
        m.out8(cardPortAt(CardPort::kRegisterSelect), CardRegister::kVoiceControl);
        m.out8(cardPortAt(CardPort::kData8), pc::gf1::kLoopBit);
    }
    // Proves that the preparation took hold; otherwise the zero volumes expected below could pass
    // without startCard doing anything.
    ASSERT_NE(rig.card.voice(5).volume, 0);
    ASSERT_TRUE(music::startCard(rig.player(), 0));
    EXPECT_TRUE(rig.card.running());
    EXPECT_EQ(rig.card.activeVoices(), 20u);
    // Goes through all 32 voices although only 20 are active afterwards: the setup must quiet the
    // unused ones too.
    for (unsigned v = 0; v < 32; ++v) {
        const pc::Gf1Voice& voice = rig.card.voice(v);
        EXPECT_EQ(voice.rampRate.toByte(), 0x3F) << v;
        EXPECT_FALSE(voice.rampControl.running()) << v;
        EXPECT_FALSE(voice.control.moving()) << v;
        EXPECT_EQ(voice.volume, 0) << v;
    }
    // 2 x floor(floor(1789682 / (p - 1)) / 31); nothing below period 30.
    const auto& f = rig.player().frequencyTable;
    EXPECT_EQ(f[29], 0);
    // Worked through: 1789682 / 29 gives 61713, that / 31 gives 1990, doubled 3980. Both divisions
    // round down before the doubling, so the entries are always even.
    EXPECT_EQ(f[30], 3980);
    EXPECT_EQ(f[428], 270);
    EXPECT_EQ(f[856], 134);
    EXPECT_EQ(f[1999], 56);
}

// A card whose first page of memory does not answer: card address 12h reads FFh.
class DeadFirstPage : public pc::PortDevice {
public:
    // Holds a reference and does not own the card, which must outlive this wrapper.
    explicit DeadFirstPage(pc::Gf1& card) : card_(card) {}
    bool claims(std::uint16_t port) const override { return card_.claims(port); }
    std::uint8_t in8(std::uint16_t port, pc::Time t) override {
        // The real card is read even when its answer is replaced, so its own state advances as
        // usual.
        const std::uint8_t v = card_.in8(port, t);
        return port == cardPortAt(CardPort::kDram) && address_ < 0x100 ? 0xFF : v;
    }
    void out8(std::uint16_t port, std::uint8_t v, pc::Time t) override {
        if (port == cardPortAt(CardPort::kRegisterSelect)) select_ = v;
        if (port == cardPortAt(CardPort::kData16)) low_ = v;
        // The address is complete only when its high byte arrives, so the low byte must have been
        // written before. Low 12h then high 00h gives 0012h, which reads FFh; low 13h then high
        // 01h gives 0113h, which passes through.
        if (port == cardPortAt(CardPort::kData8) && select_ == CardRegister::kDramAddressLow)
            address_ = static_cast<std::uint16_t>(low_ | v << 8);
        // Everything is passed on unchanged: writes to the dead page do reach the card, and only
        // reading them back fails.
        card_.out8(port, v, t);
    }

private:
    pc::Gf1& card_;
    std::uint8_t select_ = 0, low_ = 0;
    std::uint16_t address_ = 0;
};

// One good byte must not be enough for the card to count as present.
TEST(StartCard, TheMemoryTestReadsBothBytesBack) {
    NullHost host;
    pc::Machine m(host);
    pc::Gf1 card(0x240);
    DeadFirstPage broken(card);
    // Only the wrapper is attached, so the player cannot reach the card around it.
    m.attach(broken);
    pc::dos::loadProgram(m, "", {});
    music::Player p(m);
    EXPECT_FALSE(music::startCard(p, 0x240)) << "D4h at 113h reads back, 53h at 12h does not";
    EXPECT_FALSE(p.cardReady);
}

// Samples become signed by flipping the top bit (80h to 00h, 10 to 8Ah) and lie end to end: 4 + 0
// + 6 + 3 bytes take addresses 0 to 12.
TEST(LoadModule, UploadsSignedSamplesBackToBackAndWritesCardAddressesBack) {
    Rig rig;
    pc::Machine& m = rig.machine;
    Song song;
    song.speed = 9;
    song.instruments = {
        // clang-format off
        Instrument{{0x80, 0x81, 0x00, 0xFF}},
        Instrument{{}, 8427},
        Instrument{{10, 20, 30, 40, 50, 60}, 8309, 2, 6},  // looped, finetune -1
        Instrument{{1, 2, 3}, 12345},                      // a rate of no finetune
        // clang-format on
    };
    const Layout l = writeSong(m, kModuleParagraph, song);
    ASSERT_TRUE(music::startCard(rig.player(), 0));
    std::uint16_t pictureA = 0;
    music::fixUpModule(m, kModuleParagraph, pictureA);
    music::loadModule(rig.player(), pc::FarPtr{0, kModuleParagraph});

    // One byte more than the 13 uploaded, to show that nothing is written past the last sample.
    const std::vector<std::uint8_t> card(rig.card.dram().begin(), rig.card.dram().begin() + 14);
    EXPECT_EQ(card, (std::vector<std::uint8_t>{0x00, 0x01, 0x80, 0x7F, 0x8A, 0x94, 0x9E, 0xA8, 0xB2, 0xBC, 0x81, 0x82,
                                               0x83, 0}));
    EXPECT_EQ(rig.player().nextCardAddress, 13u);

    struct Expected {
        std::uint8_t voiceMode;
        // Card addresses, not offsets: last is start + length - 1, and the loop bounds are start
        // plus the song's offsets, so 2 and 6 from start 4 become 6 and 10. An empty instrument
        // takes the next free address, uses no room and has last 0.
        std::uint32_t start, last, loopStart, loopEnd;
        // The finetune modulo 16, so -1 selects table 15.
        std::uint8_t periodTable;
        bool hasSample;
    };
    const Expected expected[] = {
        // clang-format off
        {0, 0, 3, 0, 0, 0, true},
        {0, 4, 0, 0, 0, 1, false},
        {8, 4, 9, 6, 10, 15, true},
        {0, 10, 12, 0, 0, music::kNoPeriodTable, true},
        // clang-format on
    };
    for (unsigned i = 0; i < 4; ++i) {
        // Linear address of the record in the machine's memory, where loadModule overwrites the
        // module's own fields.
        const std::uint32_t r = l.base + l.instruments + i * InstrumentRecord::kBytes;
        EXPECT_EQ(rig.player().instruments[i].record, r) << i;
        EXPECT_EQ(*m.at(r + InstrumentRecord::kVoiceMode), expected[i].voiceMode) << i;
        EXPECT_EQ(m.readDword(r + InstrumentRecord::kSample), expected[i].start) << i;
        EXPECT_EQ(m.readDword(r + InstrumentRecord::kLength), expected[i].last) << i;
        EXPECT_EQ(m.readDword(r + InstrumentRecord::kLoopStart), expected[i].loopStart) << i;
        EXPECT_EQ(m.readDword(r + InstrumentRecord::kLoopEnd), expected[i].loopEnd) << i;
        EXPECT_EQ(rig.player().instruments[i].periodTable, expected[i].periodTable) << i;
        EXPECT_EQ(rig.player().instruments[i].hasSample, expected[i].hasSample) << i;
    }
    EXPECT_EQ(rig.player().sequencer.speed, 9);
    // Voices go in pairs, two to a channel: channels 0 and 3 get pan 5, channels 1 and 2 get pan
    // 10.
    const std::uint8_t pans[] = {5, 5, 10, 10, 10, 10, 5, 5, 7, 7};  // four channels; the rest as the card came up
    for (unsigned v = 0; v < 10; ++v) EXPECT_EQ(rig.card.voice(v).pan, pans[v]) << v;
}

TEST(SetMasterVolume, ScalesEveryChannelAtOnceAndIgnoresValuesAbove64) {
    Rig rig;
    Song song;
    writeSong(rig.machine, kModuleParagraph, song);
    music::Player& p = rig.player();
    ASSERT_TRUE(music::startCard(p, 0));
    music::installPlayerTimer(p);
    EXPECT_EQ(p.masterVolume, 64) << "the timer take-over sets full volume";
    music::loadModule(p, pc::FarPtr{0, kModuleParagraph});
    music::startPlayback(p);
    // Set directly in the player's state, so the card learns of these volumes only through the
    // next setMasterVolume.
    p.channels[0].volume = 64;
    p.channels[1].volume = 32;

    music::setMasterVolume(p, 58);
    EXPECT_EQ(p.masterVolume, 58);
    // 61866 is F1AAh, the level of full volume, so a channel at 64 comes out at exactly the
    // master's level, EF52h, and the one at 32 at DED1h. The shift drops the low 4 bits, which the
    // voice does not keep. The products pass the signed 32-bit range, hence the unsigned
    // constants.
    EXPECT_EQ(rig.card.voice(0).volume, (0xF1AAu * 0xEF52u / 61866) >> 4);
    EXPECT_EQ(rig.card.voice(2).volume, (0xE100u * 0xEF52u / 61866) >> 4);
    // The level is set outright, not approached by a ramp.
    EXPECT_FALSE(rig.card.voice(0).rampControl.running());

    music::setMasterVolume(p, 0);  // very low, not silent
    EXPECT_EQ(rig.card.voice(0).volume, 0x394);
    // Interrupts must be on again once the call returns.
    EXPECT_TRUE(rig.machine.interruptsEnabled());

    const std::size_t accesses = rig.recorder.log.size();
    music::setMasterVolume(p, 65);
    EXPECT_EQ(p.masterVolume, 0);
    EXPECT_EQ(rig.recorder.log.size(), accesses) << "65 is ignored without touching the card";
    music::setMasterVolume(p, 64);  // the loudest there is, and still taken
    EXPECT_EQ(p.masterVolume, 64);
    EXPECT_EQ(rig.card.voice(0).volume, 0xF1AAu >> 4);
}

}  // namespace
