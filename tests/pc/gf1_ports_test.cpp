// The card's port map and register protocol, reset, and the memory test.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/gf1.h"
#include "pc/gf1_card_bus.h"
#include "pc/gf1_regs.h"

namespace {

namespace gf1 = pc::gf1;

using gf1test::CardBus;

// A port of the card at its default base.
std::uint16_t port(std::uint16_t offset) { return static_cast<std::uint16_t>(gf1::kDefaultBase + offset); }

class Gf1Ports : public ::testing::Test {
protected:
    void SetUp() override { bus.start(20); }
    CardBus bus;
};

TEST_F(Gf1Ports, ClaimsItsPortsOnlyAtItsBase) {
    for (std::uint16_t offset :
         {gf1::kMixControlPort, gf1::kIrqStatusPort, gf1::kTimerControlPort, gf1::kTimerDataPort, gf1::kIrqDmaLatchPort,
          gf1::kRegisterControlPort, gf1::kMidiControlPort, gf1::kVoiceSelectPort, gf1::kRegisterSelectPort,
          gf1::kDataLowPort, gf1::kDataHighPort, gf1::kDramDataPort}) {
        EXPECT_TRUE(bus.card.claims(static_cast<std::uint16_t>(0x240 + offset))) << std::hex << offset;
        EXPECT_FALSE(bus.card.claims(static_cast<std::uint16_t>(0x220 + offset))) << std::hex << offset;
    }
    EXPECT_FALSE(bus.card.claims(0x241));
    EXPECT_FALSE(bus.card.claims(0x348));
    pc::Gf1 moved(0x220);
    EXPECT_TRUE(moved.claims(0x325));
    EXPECT_FALSE(moved.claims(0x345));
}

TEST_F(Gf1Ports, MixControlReadsFloatingBusWithoutSideEffect) {
    bus.selectVoice(5);
    bus.out8(port(gf1::kRegisterSelectPort), gf1::readNumber(gf1::kPan));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bus.in8(port(gf1::kMixControlPort)), 0xFF);  // the program's card delay
    EXPECT_EQ(bus.in8(port(gf1::kVoiceSelectPort)), 5);
    EXPECT_EQ(bus.in8(port(gf1::kRegisterSelectPort)), gf1::readNumber(gf1::kPan));
}

TEST_F(Gf1Ports, VoiceRegistersRoundTrip) {
    struct Case {
        std::uint8_t reg;
        bool wide;
        std::uint16_t written;
        std::uint16_t read;  // unstored bits read back as 1
    };
    const Case cases[] = {
        // clang-format off
        {0x00, false, 0x0B, 0x0B},      // loop, stop, stopped
        {0x00, false, 0x80, 0x00},      // pending bit needs the IRQ enable
        {0x00, false, 0xA3, 0xA3},
        {0x01, true, 0x1234, 0x1235},   // bit 0 not stored
        {0x02, true, 0x0ABC, 0xEABC},   // address bits 19..7 in 12..0
        {0x03, true, 0xFFFF, 0xFFFF},   // 4 fraction bits kept, 5 not stored
        {0x03, true, 0x1200, 0x121F},
        {0x04, true, 0x1FFF, 0xFFFF},
        {0x05, true, 0x4321, 0x433F},
        {0x06, false, 0x3F, 0x3F},
        {0x06, false, 0xC9, 0xC9},
        {0x07, false, 0x27, 0x27},
        {0x08, false, 0xF1, 0xF1},
        {0x09, true, 0x394A, 0x394F},   // 12-bit volume
        {0x0A, true, 0x0002, 0xE002},
        {0x0B, true, 0x2345, 0x2345},   // full 9-bit fraction
        {0x0C, false, 0x0A, 0xFA},      // pan in bits 3..0
        {0x0D, false, 0x03, 0x03},
        {0x0D, false, 0x58, 0x58},
        // clang-format on
    };
    for (const Case& c : cases) {
        bus.selectVoice(17);
        if (c.wide) {
            bus.set16(c.reg, c.written);
            EXPECT_EQ(bus.read16(c.reg | 0x80), c.read) << std::hex << int(c.reg);
        } else {
            bus.set8(c.reg, static_cast<std::uint8_t>(c.written));
            EXPECT_EQ(bus.read8(c.reg | 0x80), c.read) << std::hex << int(c.reg);
        }
    }
    // Other voices kept their own registers.
    bus.selectVoice(16);
    EXPECT_EQ(bus.read16(gf1::readNumber(gf1::kFrequency)), 0x0001);
    EXPECT_EQ(bus.card.voice(17).position, (0x0002u << 16) | 0x2345);
}

TEST_F(Gf1Ports, SplitWideWriteActsLikeOneSixteenBitWrite) {
    bus.selectVoice(3);
    bus.out8(port(gf1::kRegisterSelectPort), gf1::kFrequency);
    bus.out8(port(gf1::kDataLowPort), 0x34);  // latched only
    EXPECT_EQ(bus.card.voice(3).frequency, 0);
    bus.out8(port(gf1::kDataHighPort), 0x12);  // performs the write
    EXPECT_EQ(bus.card.voice(3).frequency, 0x1234);
    // A 16-bit read is the low byte at 3X4 and the high byte at 3X5.
    bus.out8(port(gf1::kRegisterSelectPort), gf1::readNumber(gf1::kFrequency));
    EXPECT_EQ(bus.in8(port(gf1::kDataLowPort)), 0x35);
    EXPECT_EQ(bus.in8(port(gf1::kDataHighPort)), 0x12);
    // 8-bit volume read through 3X5 is the upper 8 of the 12 bits.
    bus.set16(gf1::kVolume, 0xABC0);
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kVolume)), 0xAB);
    // A 16-bit write to an 8-bit register is its two byte writes: the high byte
    // lands, the low one stays latched for a split write that follows.
    bus.set16(gf1::kPan, 0x0955);
    EXPECT_EQ(bus.card.voice(3).pan, 9);
    bus.out8(port(gf1::kRegisterSelectPort), gf1::kFrequency);
    bus.out8(port(gf1::kDataHighPort), 0x02);
    EXPECT_EQ(bus.card.voice(3).frequency, 0x0254);
}

TEST_F(Gf1Ports, ActiveVoicesSetTheRate) {
    struct Case {
        std::uint8_t written;
        unsigned voices;
        std::uint8_t read;
    };
    const Case cases[] = {{0xD3, 20, 0xF3}, {0xCD, 14, 0xED}, {0xDF, 32, 0xFF},
                          {0xC0, 14, 0xED}, {0xC5, 14, 0xED}, {0x13, 20, 0xF3}};
    for (const Case& c : cases) {
        bus.set8(gf1::kActiveVoices, c.written);
        EXPECT_EQ(bus.card.activeVoices(), c.voices);
        EXPECT_EQ(bus.card.rate(), (pc::AudioRate{617400, c.voices}));
        EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kActiveVoices)), c.read);
    }
    bus.set8(gf1::kActiveVoices, 0xD3);
    EXPECT_EQ(bus.card.rate(), (pc::AudioRate{30870, 1}));
}

TEST_F(Gf1Ports, GlobalRegistersAcceptZeroAndAlias) {
    for (std::uint8_t reg : {0x41, 0x45, 0x49}) {
        bus.set8(reg, 0);
        EXPECT_EQ(bus.read8(reg), 0) << std::hex << int(reg);
    }
    bus.set8(gf1::kTimerControl, 0xFF);
    EXPECT_EQ(bus.read8(gf1::kTimerControl), 0x0C);  // only the two timer IRQ enables
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kTimerControl)), 0x0C);  // globals decode bits 6..0
    bus.set8(gf1::kDmaControl, 0x45);
    EXPECT_EQ(bus.read8(gf1::kDmaControl), 0x05);  // bit 6 reads as the (never pending) DMA terminal count
    EXPECT_EQ(bus.read8(gf1::kReset), 0x07);
}

TEST_F(Gf1Ports, ResetHoldsTheChipAndKeepsVoicesAndMemory) {
    bus.poke(0x1234, 0x5A);
    bus.selectVoice(9);
    bus.set16(gf1::kFrequency, 0x0400);
    bus.set16(gf1::kVolume, 0x8000);
    bus.set8(gf1::kTimerControl, 0x0C);
    bus.set8(gf1::kSamplingControl, 0x01);

    bus.set8(gf1::kReset, 0x06);  // bit 0 clear: reset, whatever the other bits say
    EXPECT_EQ(bus.read8(gf1::kReset), 0x00);
    EXPECT_FALSE(bus.card.running());
    EXPECT_EQ(bus.read8(gf1::kTimerControl), 0x00);
    EXPECT_EQ(bus.read8(gf1::kSamplingControl), 0x00);
    EXPECT_EQ(bus.peek(0x1234), 0xFF);  // no DRAM access in reset
    bus.poke(0x1234, 0x11);  // ignored

    bus.set8(gf1::kReset, 0x01);
    EXPECT_EQ(bus.read8(gf1::kReset), 0x01);  // running, DAC and IRQs still off
    EXPECT_EQ(bus.peek(0x1234), 0x5A);
    bus.selectVoice(9);
    EXPECT_EQ(bus.read16(gf1::readNumber(gf1::kFrequency)), 0x0401);
    EXPECT_EQ(bus.read16(gf1::readNumber(gf1::kVolume)), 0x800F);
    bus.set8(gf1::kReset, 0x07);
    EXPECT_EQ(bus.read8(gf1::kReset), 0x07);
}

TEST(Gf1PowerUp, HeldInResetUntilTheProgramStartsIt) {
    CardBus bus;
    EXPECT_FALSE(bus.card.running());
    EXPECT_EQ(bus.read8(gf1::kReset), 0x00);
    bus.poke(0x113, 0xD4);
    EXPECT_EQ(bus.peek(0x113), 0xFF);
    EXPECT_EQ(bus.card.activeVoices(), 14u);
    for (unsigned v = 0; v < pc::Gf1::kVoices; ++v) {
        EXPECT_FALSE(bus.card.voice(v).control.moving());
        EXPECT_FALSE(bus.card.voice(v).rampControl.running());
    }
}

// The program's probe: poke 0xD4 at 0x113 and 0x53 at 0x12, then peek both.
bool memoryTestPasses(CardBus& bus) {
    bus.start(20);
    bus.poke(0x113, 0xD4);
    bus.poke(0x12, 0x53);
    return bus.peek(0x113) == 0xD4 && bus.peek(0x12) == 0x53;
}

TEST(Gf1MemoryTest, PassesOnThePresentCardAndFailsOnAnEmptyPort) {
    CardBus present(0x240);
    EXPECT_TRUE(memoryTestPasses(present));
    EXPECT_EQ(present.card.dram()[0x113], 0xD4);
    EXPECT_EQ(present.card.dram()[0x12], 0x53);

    CardBus absent(0x240);
    absent.base = 0x220;  // the program probes a port where no card sits
    EXPECT_FALSE(memoryTestPasses(absent));
    EXPECT_EQ(absent.peek(0x113), 0xFF);
    EXPECT_EQ(absent.card.dram()[0x113], 0x00);
}

TEST_F(Gf1Ports, DramAddressHasTwentyBits) {
    bus.poke(0xFFFFF, 0x77);
    bus.poke(0x00000, 0x11);
    EXPECT_EQ(bus.peek(0xFFFFF), 0x77);
    // Bits 23..20 written to register 44h are ignored: 0x1FFFFF is 0xFFFFF.
    EXPECT_EQ(bus.peek(0x1FFFFF), 0x77);
    EXPECT_EQ(bus.card.dram()[0], 0x11);
    // The address does not move by itself.
    bus.poke(0x500, 0x33);
    bus.out8(0x347, 0x44);
    bus.out8(0x347, 0x55);
    EXPECT_EQ(bus.in8(0x347), 0x55);
    EXPECT_EQ(bus.in8(0x347), 0x55);
    EXPECT_EQ(bus.card.dram()[0x500], 0x55);
    EXPECT_EQ(bus.card.dram()[0x501], 0x00);
}

TEST_F(Gf1Ports, IrqSourceReportsAndClearsPendingVoices) {
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kIrqSource)), 0xE0);  // nothing pending
    EXPECT_EQ(bus.in8(0x246), 0x00);
    bus.selectVoice(4);
    bus.set8(gf1::kVoiceControl, 0xA3);  // stopped, IRQ enabled and pending
    bus.selectVoice(7);
    bus.set8(gf1::kRampControl, 0xA3);  // ramp IRQ pending
    EXPECT_EQ(bus.in8(0x246), 0x60);
    EXPECT_EQ(bus.in8(0x246), 0x60);  // reading the status clears nothing
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kIrqSource)), 0x40 | 0x20 | 4);  // bit 7 clear: wavetable IRQ of voice 4
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kIrqSource)), 0x80 | 0x20 | 7);  // bit 6 clear: ramp IRQ of voice 7
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kIrqSource)), 0xE0);
    EXPECT_EQ(bus.in8(0x246), 0x00);
    bus.selectVoice(4);
    EXPECT_EQ(bus.read8(gf1::readNumber(gf1::kVoiceControl)), 0x23);

    // Without the master IRQ enable the status shows no voice IRQs.
    bus.set8(gf1::kVoiceControl, 0xA3);
    bus.set8(gf1::kReset, 0x03);
    EXPECT_EQ(bus.in8(0x246), 0x00);
}

}  // namespace
