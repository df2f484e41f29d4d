// The GF1 card's programming interface: its ports (as offsets from the base
// port P), its register numbers and bits, and a voice's registers as fields.
// The card, the program's player and the tests all name them from here.
#pragma once

#include <cstdint>

namespace pc {
namespace gf1 {

inline constexpr std::uint16_t kDefaultBase = 0x240;
inline constexpr unsigned kVoices = 32;
inline constexpr std::uint32_t kDramBytes = 1u << 20;
inline constexpr std::uint32_t kClockPerVoiceHz = 617'400;  // 9.8784 MHz / 16 clocks per voice slot
inline constexpr unsigned kMinActiveVoices = 14;

// Ports, as offsets from the base.
inline constexpr std::uint16_t kMixControlPort = 0x000;  // write only
inline constexpr std::uint16_t kIrqStatusPort = 0x006;
inline constexpr std::uint16_t kTimerControlPort = 0x008;
inline constexpr std::uint16_t kTimerDataPort = 0x009;
inline constexpr std::uint16_t kIrqDmaLatchPort = 0x00B;
inline constexpr std::uint16_t kRegisterControlPort = 0x00F;
inline constexpr std::uint16_t kMidiControlPort = 0x100;
inline constexpr std::uint16_t kVoiceSelectPort = 0x102;
inline constexpr std::uint16_t kRegisterSelectPort = 0x103;
inline constexpr std::uint16_t kDataLowPort = 0x104;  // a 16-bit register as one 16-bit access
inline constexpr std::uint16_t kDataHighPort = 0x105;  // an 8-bit register
inline constexpr std::uint16_t kDramDataPort = 0x107;

// Mix control bits.
inline constexpr std::uint8_t kLineOutOff = 0x02;
inline constexpr std::uint8_t kMixControlAtPowerUp = 0x0B;

// IRQ status bits (P+6).
inline constexpr std::uint8_t kWavetableIrq = 0x20;
inline constexpr std::uint8_t kRampIrq = 0x40;

// Voice registers, written as 00h..0Fh and read as the same number + 80h.
inline constexpr std::uint8_t kVoiceControl = 0x00;
inline constexpr std::uint8_t kFrequency = 0x01;
inline constexpr std::uint8_t kStartHigh = 0x02;
inline constexpr std::uint8_t kStartLow = 0x03;
inline constexpr std::uint8_t kEndHigh = 0x04;
inline constexpr std::uint8_t kEndLow = 0x05;
inline constexpr std::uint8_t kRampRate = 0x06;
inline constexpr std::uint8_t kRampStart = 0x07;
inline constexpr std::uint8_t kRampEnd = 0x08;
inline constexpr std::uint8_t kVolume = 0x09;
inline constexpr std::uint8_t kPositionHigh = 0x0A;
inline constexpr std::uint8_t kPositionLow = 0x0B;
inline constexpr std::uint8_t kPan = 0x0C;
inline constexpr std::uint8_t kRampControl = 0x0D;
inline constexpr std::uint8_t kActiveVoices = 0x0E;  // global, but numbered with the voice registers
inline constexpr std::uint8_t kIrqSource = 0x0F;  // read number 8Fh only
inline constexpr std::uint8_t kReadBit = 0x80;
constexpr std::uint8_t readNumber(std::uint8_t reg) { return static_cast<std::uint8_t>(reg | kReadBit); }

// Global registers; 41h..4Ch are decoded on bits 6..0, so C1h..CCh are aliases.
inline constexpr std::uint8_t kDmaControl = 0x41;
inline constexpr std::uint8_t kDmaAddress = 0x42;
inline constexpr std::uint8_t kDramAddressLow = 0x43;
inline constexpr std::uint8_t kDramAddressHigh = 0x44;
inline constexpr std::uint8_t kTimerControl = 0x45;
inline constexpr std::uint8_t kTimerCount1 = 0x46;
inline constexpr std::uint8_t kTimerCount2 = 0x47;
inline constexpr std::uint8_t kSamplingRate = 0x48;
inline constexpr std::uint8_t kSamplingControl = 0x49;
inline constexpr std::uint8_t kJoystickTrim = 0x4B;
inline constexpr std::uint8_t kReset = 0x4C;

// Reset register bits.
inline constexpr std::uint8_t kRun = 0x01;
inline constexpr std::uint8_t kDacEnable = 0x02;
inline constexpr std::uint8_t kIrqEnable = 0x04;

// Voice control and ramp control bits (the same places in both).
inline constexpr std::uint8_t kStoppedBit = 0x01;
inline constexpr std::uint8_t kStopBit = 0x02;
inline constexpr std::uint8_t kSixteenBitBit = 0x04;  // voice control
inline constexpr std::uint8_t kRolloverBit = 0x04;  // ramp control
inline constexpr std::uint8_t kLoopBit = 0x08;
inline constexpr std::uint8_t kBidirectionalBit = 0x10;
inline constexpr std::uint8_t kIrqEnableBit = 0x20;
inline constexpr std::uint8_t kDecreasingBit = 0x40;
inline constexpr std::uint8_t kIrqPendingBit = 0x80;
inline constexpr std::uint8_t kHalted = kStoppedBit | kStopBit;

}  // namespace gf1

// Voice (address) control, registers 00h / 80h.
struct VoiceControl {
    bool stopped = true;  // bit 0: set by the chip at the end of a voice without loop
    bool stop = true;  // bit 1: held by software
    bool sixteenBit = false;  // bit 2: 16-bit samples
    bool loop = false;  // bit 3
    bool bidirectional = false;  // bit 4: with loop, reverse at each boundary
    bool irqEnable = false;  // bit 5: wavetable IRQ at the boundary
    bool decreasing = false;  // bit 6: direction, flipped by ping-pong loops
    bool irqPending = false;  // bit 7

    bool moving() const { return !stopped && !stop; }
    static VoiceControl fromByte(std::uint8_t value);
    std::uint8_t toByte() const;
};

// Volume ramp control, registers 0Dh / 8Dh.
struct RampControl {
    bool stopped = true;  // bit 0: set by the chip at a limit without loop
    bool stop = true;  // bit 1
    bool rollover = false;  // bit 2: for the address engine: pass the end and keep going
    bool loop = false;  // bit 3
    bool bidirectional = false;  // bit 4
    bool irqEnable = false;  // bit 5
    bool decreasing = false;  // bit 6
    bool irqPending = false;  // bit 7

    bool running() const { return !stopped && !stop; }
    static RampControl fromByte(std::uint8_t value);
    std::uint8_t toByte() const;
};

// Volume ramp rate, register 06h: `step` volume units, applied every frame
// (scale 0) or once every 8, 64 or 512 frames (scales 1..3).
struct RampRate {
    std::uint8_t step = 0;  // bits 5..0
    std::uint8_t scale = 0;  // bits 7..6

    static RampRate fromByte(std::uint8_t value) {
        return {static_cast<std::uint8_t>(value & 0x3F), static_cast<std::uint8_t>(value >> 6)};
    }
    std::uint8_t toByte() const { return static_cast<std::uint8_t>(scale << 6 | step); }
};

struct Gf1Voice {
    VoiceControl control;
    std::uint16_t frequency = 0;  // frequency control; bit 0 not stored: moves FC/1024 samples per frame
    std::uint32_t start = 0;  // loop start, 20.9 fixed point (low 5 bits always 0)
    std::uint32_t end = 0;  // end, 20.9 fixed point (low 5 bits always 0)
    std::uint32_t position = 0;  // current address, 20.9 fixed point
    RampRate rampRate;
    std::uint8_t rampStart = 0;  // lower ramp limit, upper 8 bits of a volume
    std::uint8_t rampEnd = 0;  // upper ramp limit
    RampControl rampControl;
    std::uint16_t volume = 0;  // 12 bits: exponent in 11..8, mantissa in 7..0
    std::uint8_t pan = 7;  // 0 = left .. 15 = right
};

}  // namespace pc
