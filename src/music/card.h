// Card access: the card's ports and the GF1 registers the player uses, and
// the operations every access to them goes through. Each leaves the voice and
// register selected that it used; callers outside playerTick hold interrupts
// off around them. The interval timer's channel 0, which the player also
// programs, is here too.
#pragma once

#include <cstdint>

#include "pc/gf1_regs.h"

namespace music {

struct Player;  // player.h: the port it uses and the machine behind it

// The card's ports, as offsets from its base port P, under the player's names.
struct CardPort {
    static constexpr std::uint16_t kMixControl = pc::gf1::kMixControlPort;  // bit 1: line output off
    static constexpr std::uint16_t kIrqStatus = pc::gf1::kIrqStatusPort;
    static constexpr std::uint16_t kVoiceSelect = pc::gf1::kVoiceSelectPort;
    static constexpr std::uint16_t kRegisterSelect = pc::gf1::kRegisterSelectPort;
    static constexpr std::uint16_t kData16 = pc::gf1::kDataLowPort;
    static constexpr std::uint16_t kData8 = pc::gf1::kDataHighPort;
    static constexpr std::uint16_t kDram = pc::gf1::kDramDataPort;
};

// The GF1 registers the player uses, and the values it writes to them.
struct CardRegister {
    static constexpr std::uint8_t kVoiceControl = pc::gf1::kVoiceControl;  // 3 stop, 0 play once, 8 looped
    static constexpr std::uint8_t kFrequency = pc::gf1::kFrequency;
    static constexpr std::uint8_t kLoopStartHigh = pc::gf1::kStartHigh;
    static constexpr std::uint8_t kLoopStartLow = pc::gf1::kStartLow;
    static constexpr std::uint8_t kEndHigh = pc::gf1::kEndHigh;
    static constexpr std::uint8_t kEndLow = pc::gf1::kEndLow;
    static constexpr std::uint8_t kRampRate = pc::gf1::kRampRate;
    static constexpr std::uint8_t kRampStart = pc::gf1::kRampStart;
    static constexpr std::uint8_t kRampEnd = pc::gf1::kRampEnd;
    static constexpr std::uint8_t kVolume = pc::gf1::kVolume;
    static constexpr std::uint8_t kAddressHigh = pc::gf1::kPositionHigh;
    static constexpr std::uint8_t kAddressLow = pc::gf1::kPositionLow;
    static constexpr std::uint8_t kPan = pc::gf1::kPan;
    static constexpr std::uint8_t kRampControl = pc::gf1::kRampControl;  // 0 up, 40h down, 3 stop
    static constexpr std::uint8_t kActiveVoices = pc::gf1::kActiveVoices;
    static constexpr std::uint8_t kDmaControl = pc::gf1::kDmaControl;
    static constexpr std::uint8_t kDramAddressLow = pc::gf1::kDramAddressLow;
    static constexpr std::uint8_t kDramAddressHigh = pc::gf1::kDramAddressHigh;
    static constexpr std::uint8_t kTimerControl = pc::gf1::kTimerControl;
    static constexpr std::uint8_t kSamplingControl = pc::gf1::kSamplingControl;
    static constexpr std::uint8_t kReset = pc::gf1::kReset;  // 0 hold, 1 run, 7 run + output + IRQs
    static constexpr std::uint8_t kReadVolume =
        pc::gf1::readNumber(pc::gf1::kVolume);  // upper 8 bits through the 8-bit port
    static constexpr std::uint8_t kReadIrqSource = pc::gf1::readNumber(pc::gf1::kIrqSource);

    static constexpr std::uint8_t kVoiceStopped = pc::gf1::kHalted;
    static constexpr std::uint8_t kRampUp = 0x00;
    static constexpr std::uint8_t kRampDown = pc::gf1::kDecreasingBit;
    static constexpr std::uint8_t kRampStopped = pc::gf1::kHalted;
    static constexpr std::uint8_t kFastRamp = 0x3F;
    static constexpr std::uint8_t kCutRamp = 9;  // the slower rate a note cut leaves on its voice
};

// The port at `offset` (a CardPort) from the card's base port.
std::uint16_t cardPort(const Player&, std::uint16_t offset);
void selectVoice(Player&, std::uint8_t voice);
void setRegister8(Player&, std::uint8_t reg, std::uint8_t value);
void setRegister16(Player&, std::uint8_t reg, std::uint16_t value);
std::uint8_t readRegister8(Player&, std::uint8_t reg);
void pokeCard(Player&, std::uint32_t address, std::uint8_t value);
// Pokes `bytes` bytes of main memory from the linear address `source` on, each
// XOR `flip`, at card addresses from `address` on, a byte at a time in order.
void pokeCardBytes(Player&, std::uint32_t address, std::uint32_t source, std::uint32_t bytes, std::uint8_t flip);
std::uint8_t peekCard(Player&, std::uint32_t address);
// Gives the card time to take a register write before the next one.
void cardDelay(Player&);
// A byte address into a pair of 20.9 address registers, with no fraction.
void setCardAddress(Player&, std::uint8_t high, std::uint8_t low, std::uint32_t address);
// Channel 0 of the interval timer: square wave, low then high byte.
void programTimer(Player&, std::uint16_t divisor);

}  // namespace music
