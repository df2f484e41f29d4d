// Card access: the card's ports and the GF1 registers the player uses, and
// the operations every access to them goes through. Each leaves the voice and
// register selected that it used; callers outside playerTick hold interrupts
// off around them. The interval timer's channel 0, which the player also
// programs, is here too.
#pragma once

#include <cstdint>

namespace music {

struct Player;  // player.h: the port it uses and the machine behind it

// The card's ports, as offsets from its base port P.
struct CardPort {
    static constexpr std::uint16_t kMixControl = 0x000;  // bit 1: line output off
    static constexpr std::uint16_t kIrqStatus = 0x006;
    static constexpr std::uint16_t kVoiceSelect = 0x102;
    static constexpr std::uint16_t kRegisterSelect = 0x103;
    static constexpr std::uint16_t kData16 = 0x104;
    static constexpr std::uint16_t kData8 = 0x105;
    static constexpr std::uint16_t kDram = 0x107;
};

// The GF1 registers the player uses, by their published numbers.
struct CardRegister {
    static constexpr std::uint8_t kVoiceControl = 0x00;  // 3 stop, 0 play once, 8 looped
    static constexpr std::uint8_t kFrequency = 0x01;
    static constexpr std::uint8_t kLoopStartHigh = 0x02;
    static constexpr std::uint8_t kLoopStartLow = 0x03;
    static constexpr std::uint8_t kEndHigh = 0x04;
    static constexpr std::uint8_t kEndLow = 0x05;
    static constexpr std::uint8_t kRampRate = 0x06;
    static constexpr std::uint8_t kRampStart = 0x07;
    static constexpr std::uint8_t kRampEnd = 0x08;
    static constexpr std::uint8_t kVolume = 0x09;
    static constexpr std::uint8_t kAddressHigh = 0x0A;
    static constexpr std::uint8_t kAddressLow = 0x0B;
    static constexpr std::uint8_t kPan = 0x0C;
    static constexpr std::uint8_t kRampControl = 0x0D;   // 0 up, 40h down, 3 stop
    static constexpr std::uint8_t kActiveVoices = 0x0E;
    static constexpr std::uint8_t kDmaControl = 0x41;
    static constexpr std::uint8_t kDramAddressLow = 0x43;
    static constexpr std::uint8_t kDramAddressHigh = 0x44;
    static constexpr std::uint8_t kTimerControl = 0x45;
    static constexpr std::uint8_t kSamplingControl = 0x49;
    static constexpr std::uint8_t kReset = 0x4C;         // 0 hold, 1 run, 7 run + output + IRQs
    static constexpr std::uint8_t kReadVolume = 0x89;    // upper 8 bits through the 8-bit port
    static constexpr std::uint8_t kReadIrqSource = 0x8F;

    static constexpr std::uint8_t kVoiceStopped = 3;
    static constexpr std::uint8_t kRampUp = 0x00;
    static constexpr std::uint8_t kRampDown = 0x40;
    static constexpr std::uint8_t kRampStopped = 3;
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
std::uint8_t peekCard(Player&, std::uint32_t address);
// Gives the card time to take a register write before the next one.
void cardDelay(Player&);
// A byte address into a pair of 20.9 address registers, with no fraction.
void setCardAddress(Player&, std::uint8_t high, std::uint8_t low, std::uint32_t address);
// Channel 0 of the interval timer: square wave, low then high byte.
void programTimer(Player&, std::uint16_t divisor);

}  // namespace music
