// The player's constant tables: card volumes, finetune rates and period
// tables, the sine for vibrato and tremolo, the rate divisors of the card's
// active-voice counts, the timer divisors of the tempos, and the channels'
// default pan positions.
#pragma once

#include <array>
#include <cstdint>

namespace music {

inline constexpr unsigned kChannels = 8;  // channels the player sounds
inline constexpr unsigned kCardVoices = 32;
inline constexpr unsigned kPeriodNotes = 60;  // entries of one period table
inline constexpr unsigned kFinetunes = 16;
inline constexpr std::uint16_t kFrequencyPeriods = 2000;  // FrequencyTable covers periods 0..1999
inline constexpr std::uint16_t kFirstFrequencyPeriod = 30;

// Card volume words for channel volumes 0..64 (logarithmic, upper 12 bits used).
extern const std::array<std::uint16_t, 65> VolumeTable;
inline constexpr std::uint32_t kFullCardVolume = 61866;  // VolumeTable[64]

// Sample rates of finetunes 0..+7, then -8..-1; an instrument at rate
// FinetuneRates[k] uses PeriodTables[k].
extern const std::array<std::uint16_t, kFinetunes> FinetuneRates;

// Table k, entry n: the period of note code n + 36 at finetune k.
using PeriodTable = std::array<std::uint16_t, kPeriodNotes>;
extern const std::array<PeriodTable, kFinetunes> PeriodTables;

// 255 x sin(pi i / 32), rounded: one half wave.
extern const std::array<std::uint8_t, 32> SineTable;

// Divisor of the card's output rate for 9..32 active voices.
extern const std::array<std::uint8_t, 24> RateDivisors;

inline constexpr std::array<std::uint8_t, kChannels> DefaultPan{5, 10, 10, 5, 5, 10, 10, 5};

// The interval timer's setting for a tempo: interrupts per tick and divisor.
struct TempoSetting {
    std::uint8_t tickDivider;
    std::uint16_t divisor;
};
inline constexpr std::uint8_t kSlowestTempo = 32;
extern const std::array<TempoSetting, 256 - kSlowestTempo> TempoTable;  // tempos 32..255

}  // namespace music
