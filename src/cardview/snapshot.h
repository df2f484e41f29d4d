// What the view shows, gathered at one retrace: plain values copied out of
// the card, the player, the show and the machine, so that drawing never
// touches them and any host or test can make one.
#pragma once

#include <array>
#include <cstdint>

#include "pc/gf1_regs.h"
#include "pc/io.h"
#include "pc/time.h"

namespace cardview {

inline constexpr unsigned kVoices = pc::gf1::kVoices;
inline constexpr unsigned kScopePoints = 48;  // one per pixel of a lane's scope
inline constexpr unsigned kScopeFramesApart = 8;  // output frames between two points
inline constexpr unsigned kSongChannels = 4;  // the channels whose rows are shown
inline constexpr int kRowsAround = 5;  // rows shown before and after the current one

struct VoiceSnapshot {
    pc::Gf1Voice registers;  // as the card holds them
    bool active = false;  // among the voices the card renders
    // The voice's share of the line output (its sample times its volume) at
    // the frames to come, kScopeFramesApart apart, from its position onward
    // at its rate, in its direction and through its loop.
    std::array<std::int16_t, kScopePoints> scope{};
};

struct CardSnapshot {
    bool present = false;
    bool running = false;  // out of reset
    unsigned activeVoices = 0;
    pc::AudioRate rate{0, 1};
    std::uint8_t masterVolume = 0;  // the player's, 0..64
    std::array<VoiceSnapshot, kVoices> voices{};
};

// One channel's cell of a row, as a tracker writes it.
struct Cell {
    static constexpr std::uint8_t kNone = 0xFF;
    std::uint8_t note = kNone;  // index in the period tables, 0..59
    std::uint8_t instrument = kNone;
    std::uint8_t volume = kNone;  // 0..64
    std::uint8_t effect = kNone;  // the first effect of the row other than instrument and volume
    std::uint8_t parameter = 0;
};

struct RowSnapshot {
    bool inPattern = false;  // false above the first row and below the last
    std::uint8_t row = 0;
    std::array<Cell, kSongChannels> cells{};
};

struct SongSnapshot {
    bool playing = false;
    std::uint8_t order = 0;  // the pattern record's place in the play order
    std::uint8_t songLength = 0;
    std::uint8_t pattern = 0;  // distinct patterns numbered in order of first use
    std::uint8_t row = 0;  // the row being played
    std::uint16_t rows = 0;  // the pattern's row count
    std::uint8_t speed = 0;  // ticks per row
    std::uint16_t tempo = 0;  // beats a minute, at 2.5 ticks a beat-second (50 ticks/s = 125)
    std::uint8_t channels = 0;
    std::array<RowSnapshot, 2 * kRowsAround + 1> rowsAround{};  // the current one in the middle
};

struct MachineSnapshot {
    std::uint16_t syncPosition = 0;
    std::uint8_t step = 0;  // the timeline step running (1..25), 0 before the first
    std::array<char, 24> stepName{};  // as the trace names it, or "animation"; zero-terminated
    std::uint64_t retrace = 0;
    pc::Time time = 0;
    std::uint32_t timerDivisor = 65536;  // the interval timer's: 1,193,182 / divisor interrupts a second
    bool silent = false;
};

struct Snapshot {
    CardSnapshot card;
    SongSnapshot song;
    MachineSnapshot machine;
    std::array<std::uint8_t, 768> dac{};  // as the frame shows it, 6-bit components
};

}  // namespace cardview
