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

#include "music/effects.h"
#include "music/sequencer.h"
#include "music/tables.h"
#include "pc/machine.h"

namespace music {

// Where the player's timer handler lies in the program's code segment.
inline constexpr pc::FarPtr kPlayerTickAddress{0x0200, 0x0880};
inline constexpr std::uint8_t kSongVoices = 20;  // the voices the player sets the card to
inline constexpr std::uint8_t kNoInstrument = 0xFF;
inline constexpr std::uint8_t kNoPeriodTable = 0xFF;

struct ChannelState {
    pc::FarPtr stream{};  // next Event of the channel's stream; paragraph 0 = no stream
    std::uint16_t notePeriod = 0;
    std::uint8_t volume = 0;  // 0..64
    EffectMode effectMode = EffectMode::None;
    std::uint8_t instrument = kNoInstrument;
    bool triggerPending = false;
    std::uint8_t sampleOffset = 0;  // units of 256 bytes
    std::uint8_t currentVoice = 0;  // 2c or 2c + 1
    std::uint16_t basePeriod = 0;  // moved by slides and portamento; vibrato and arpeggio detune around it
    std::uint8_t noteIndex = 0;  // 0..59 in the instrument's period table
    EffectMemories memory;
};

struct InstrumentSlot {
    std::uint32_t record = 0;  // linear address of the InstrumentRecord
    std::uint8_t periodTable = kNoPeriodTable;
    bool hasSample = false;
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
    std::uint8_t activeVoices = kSongVoices;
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

}  // namespace music
