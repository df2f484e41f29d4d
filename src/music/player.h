// The module player: the sound card's discovery and set-up, the upload of the
// samples, the timer take-over, and the state that `playerTick` advances 50
// times a second (ticks, rows, pattern records, channels, effect memories).
//
// The card is driven by programmed I/O only (no card interrupt, no DMA). Its
// voice- and register-select ports are state shared with `playerTick`, so the
// main program's card operations run with interrupts disabled; the upload is
// the exception, safe because `playerTick` leaves the card alone while
// `playing` is off.
#pragma once

#include <array>
#include <cstdint>

#include "music/format.h"
#include "music/tables.h"
#include "pc/machine.h"

namespace music {

// Where the player's timer handler lies in the program's code segment.
inline constexpr pc::FarPtr kPlayerTickAddress{0x0200, 0x0880};
inline constexpr std::uint16_t kPlayerTimerDivisor = 23863;  // 1,193,182 / 23,863 = 50.0 Hz
inline constexpr std::uint8_t kActiveVoices = 20;
inline constexpr std::uint8_t kNoInstrument = 0xFF;
inline constexpr std::uint8_t kNoPeriodTable = 0xFF;
inline constexpr std::uint8_t kFirstRowTicks = 15;  // from startPlayback to the first row
inline constexpr std::uint8_t kRestartSpeed = 6;
inline constexpr std::uint8_t kFloorLevel = 0x27;   // where a replaced note fades to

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

// The per-tick action in force on a channel (the effects' modes), or none.
enum class EffectMode : std::uint8_t {
    VolumeSlide = 0,
    PeriodSlide = 1,
    Portamento = 2,
    Arpeggio = 3,
    Vibrato = 4,
    RestartDelay = 5,
    PortamentoVolumeSlide = 6,
    VibratoVolumeSlide = 7,
    Tremolo = 8,
    NoteCut = 9,
    Retrigger = 10,
    SampleOffsetPending = 0xFE,  // no per-tick action; read by the next note start
    None = 0xFF,
};

// What each effect remembers for its channel: 0 at program start and never
// reset, so an effect given without a parameter goes on with the last one.
struct EffectMemories {
    std::uint8_t volumeSlideStep = 0;       // effect 2, mode 0
    std::uint8_t periodSlideStep = 0;       // effect 4, mode 1
    std::uint8_t portamentoSpeed = 0;       // effect 6, modes 2 and 6
    std::uint16_t portamentoTarget = 0;     // effect 6, modes 2 and 6
    std::uint8_t tremoloSpeed = 0;          // effect 7 (x4), mode 8
    std::uint8_t tremoloDepth = 0;
    std::uint8_t tremoloPosition = 0;
    std::uint8_t arpeggioPhase = 0;         // effect 8, mode 3
    std::uint8_t arpeggioHigh = 0;
    std::uint8_t arpeggioLow = 0;
    std::uint8_t vibratoSpeed = 0;          // effect 9 (x4), modes 4 and 7
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoPosition = 0;
    std::uint8_t portamentoVolumeStep = 0;  // effect 10, mode 6
    std::uint8_t vibratoVolumeStep = 0;     // effect 11, mode 7
    std::uint8_t retriggerInterval = 0;     // effect 15, mode 10
    std::uint8_t retriggerCount = 0;
    std::uint8_t restartDelay = 0;          // effect 19, mode 5
    std::uint8_t cutCount = 0;              // effect 20, mode 9
};

struct ChannelState {
    pc::FarPtr stream{};  // next Event of the channel's stream; paragraph 0 = no stream
    std::uint16_t notePeriod = 0;
    std::uint8_t volume = 0;  // 0..64
    EffectMode effectMode = EffectMode::None;
    std::uint8_t instrument = kNoInstrument;
    bool triggerPending = false;
    std::uint8_t sampleOffset = 0;  // units of 256 bytes
    std::uint8_t currentVoice = 0;  // 2c or 2c + 1
    std::uint16_t basePeriod = 0;   // moved by slides and portamento; vibrato and arpeggio detune around it
    std::uint8_t noteIndex = 0;     // 0..59 in the instrument's period table
    EffectMemories memory;
};

struct InstrumentSlot {
    std::uint32_t record = 0;  // linear address of the InstrumentRecord
    std::uint8_t periodTable = kNoPeriodTable;
    bool hasSample = false;
};

struct Sequencer {
    std::uint8_t speed = kRestartSpeed;  // ticks per row
    std::uint8_t ticksLeft = 0;
    std::uint16_t rowsLeft = 0;
    std::uint8_t rowIndex = 0;
    std::uint8_t songIndex = 0;
    pc::FarPtr nextRecord{};
    bool breakPending = false;
    bool jumpPending = false;
    std::uint8_t delayRows = 0;
    std::uint8_t tickDividerCount = 1;   // timer interrupts per tick
    std::uint8_t tickDividerReload = 1;
    std::uint16_t timerDivisor = kPlayerTimerDivisor;
    std::uint16_t chainAccumulator = 0;  // carries when the replaced handler is due
};

struct Player {
    explicit Player(pc::Machine& m) : machine(m) {}
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    pc::Machine& machine;
    std::uint16_t port = 0;  // the card's base port P
    bool cardReady = false;
    bool timerInstalled = false;
    bool playing = false;
    std::uint8_t masterVolume = 0;
    std::uint32_t nextCardAddress = 0;
    pc::FarPtr savedTimerVector{};
    std::uint8_t activeVoices = kActiveVoices;
    std::uint16_t playerPosition = 0;  // the row counter: SyncPosition in music mode

    pc::FarPtr module{};
    std::uint8_t channelCount = 0;
    std::uint8_t instrumentCount = 0;
    std::array<InstrumentSlot, 255> instruments{};
    std::array<std::uint16_t, kFrequencyPeriods> frequencyTable{};  // card frequency for each period

    Sequencer sequencer;
    std::array<ChannelState, kChannels> channels{};
};

// The player's operations, in the order of use. `port` 0 lets `startCard`
// find the card (ULTRASND, else probing); it returns false when there is none.
bool startCard(Player&, std::uint16_t port);
void installPlayerTimer(Player&);
void loadModule(Player&, pc::FarPtr module);
void setMasterVolume(Player&, std::uint8_t volume);
void startPlayback(Player&);
void silenceVoices(Player&);
void restoreTimer(Player&);

// The timer interrupt handler (interrupt 8) while the player owns the timer.
void playerTick(Player&);

// Card operations.
void selectVoice(Player&, std::uint8_t voice);
void setRegister8(Player&, std::uint8_t reg, std::uint8_t value);
void setRegister16(Player&, std::uint8_t reg, std::uint16_t value);
std::uint8_t readRegister8(Player&, std::uint8_t reg);
void pokeCard(Player&, std::uint32_t address, std::uint8_t value);
std::uint8_t peekCard(Player&, std::uint32_t address);
void cardDelay(Player&);
void setCardAddress(Player&, std::uint8_t high, std::uint8_t low, std::uint32_t address);
// Channel 0 of the interval timer: square wave, low then high byte.
void programTimer(Player&, std::uint16_t divisor);

// Sequencer and voices, as playerTick uses them (and the tests).
void loadRecord(Player&);
void readRow(Player&);
void startNote(Player&, unsigned channel);
void applyVolume(Player&, std::uint8_t volume);
void runEffect(Player&, unsigned channel, Effect effect, std::uint8_t parameter);
// Speed, pattern break, position jump, tempo and pattern delay: the effects
// that act on the sequence itself.
void runSequenceEffect(Player&, Effect effect, std::uint8_t parameter);
void runMode(Player&, unsigned channel);
std::uint16_t cardVolume(const Player&, std::uint8_t volume);
std::uint16_t frequencyOf(const Player&, std::uint16_t period);
std::uint16_t notePeriodOf(const Player&, std::uint8_t instrument, std::uint8_t noteIndex);

}  // namespace music
