// The show's song as the forge builds it: six synthesized instruments, a
// score of nine patterns in fifteen pattern records, and the writer that lays
// both out as the player's Module block. samples.cpp makes the sounds,
// score.cpp the notes, module.cpp the block, playback.cpp plays the
// block on the emulated card for the checks and the review sheet.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/forge.h"
#include "music/format.h"
#include "music/player.h"
#include "pc/gf1.h"

namespace forge::song {

// The card's output rate with the player's 20 active voices: 30,870 frames a second.
inline constexpr int kFrameRateHz = pc::Gf1::kClockPerVoiceHz / music::kSongVoices;

// Playback rate of a sample at note code 60 on the card as the show sets it
// up (20 active voices): frequency control 270, i.e. 270 / 1024 samples per
// frame at 30,870 frames a second. The instruments are tuned to this rate, so
// a note plays at its pitch on that card rather than at a nominal 8363 Hz.
inline constexpr double kNoteRateHz = 270.0 / 1024.0 * kFrameRateHz;

// The rate every instrument declares: finetune 0.
inline constexpr std::uint16_t kSampleRateHz = 8368;

inline constexpr int kChannels = 4;
inline constexpr int kRows = 64;
inline constexpr int kRecords = 15;
inline constexpr int kInstrumentRecords = 31;

// The effects by name, and how a note keeps the channel's volume, as the
// player reads them.
using music::Effect;
inline constexpr std::uint8_t kKeepVolume = music::EventStream::kKeepVolume;

struct Event {
    std::uint8_t row = 0;
    std::uint8_t code = 0;  // 0..0x7F a note, 0x80 + n effect n
    std::uint8_t param = 0;  // the note's volume or the effect's parameter
};

// One channel's events of one pattern, in row order; empty = no stream.
using Stream = std::vector<Event>;

struct Pattern {
    std::array<Stream, kChannels> channels;
};

struct Score {
    std::vector<Pattern> patterns;
    std::array<int, kRecords> order{};  // pattern number of each pattern record
};

// An instrument's sound: unsigned 8-bit samples, 128 = silence.
struct Sample {
    std::string name;
    std::vector<std::uint8_t> data;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;  // 0 = played once
};

// The instruments, by their number in the block.
enum Instrument : std::uint8_t {
    kLeadInstrument,
    kBassInstrument,
    kKitInstrument,
    kPluckInstrument,
    kMinorPadInstrument,
    kMajorPadInstrument,
};
inline constexpr int kInstruments = 6;

// The lead: a band-limited blend of a saw and a pulse with a second,
// slightly sharp saw beside it, plucked harder over its first `kLeadAttackBytes` and then
// looped. Middle C plays at code 60.
inline constexpr std::uint32_t kLeadAttackBytes = 3072;

// The pads: a chord each (minor and major, root position), every tone a
// warm ensemble of detuned saws, that swells in over its first
// `kPadSwellBytes` and then loops; started at `kPadSustainOffset` (units of
// 256 bytes) it sounds at once. The chord on middle C plays at code 60.
inline constexpr std::uint32_t kPadSwellBytes = 8192;
inline constexpr std::uint8_t kPadSustainOffset = kPadSwellBytes / 256;

// The drum kit: where each hit begins, in the units of the sample offset
// effect, the note it was made to be played at, and how long it sounds
// there. Each hit is followed by silence up to the next one; the closed hat,
// the hit played highest, lies last so it can never ring into another. The
// hats and the snare are made for high notes, so that the card plays them
// fast enough to keep their brightness.
struct DrumHit {
    std::uint8_t offset;
    std::uint8_t note;
    double seconds;
};
inline constexpr DrumHit kKick{0, 60, 0.3};
inline constexpr DrumHit kSnare{10, 72, 0.26};
inline constexpr DrumHit kTom{27, 60, 0.42};  // pitched by its note
inline constexpr DrumHit kOpenHat{41, 79, 0.26};
inline constexpr DrumHit kRiser{66, 60, 1.5};  // a noise swell into the main theme
inline constexpr DrumHit kCrash{114, 72, 0.79};  // a crash over a kick, for downbeats
inline constexpr DrumHit kClosedHat{165, 79, 0.07};
inline constexpr std::uint32_t kDrumBytes = 172 * 256;

// The card's playback rate of a sample at note code `note` (36..95).
double noteRateHz(int note);

// The instruments' samples, in instrument order.
std::vector<Sample> instrumentSamples();

Score composeScore();

// The block from its parts; checks the layout's limits and throws
// std::runtime_error naming the first one broken.
Bytes buildModule(const Score& score, const std::vector<Sample>& samples);

// The song as the show plays it, on the emulated card through the show's own
// player (playback.cpp): the card's line output, interleaved left,
// right, at kFrameRateHz, from the start of playback for `seconds`.
std::vector<std::int16_t> renderModule(const Bytes& block, double seconds);

// When, after the start of playback, the row counter first reaches each of
// `positions` (ascending), in timer ticks over 50; -1 if not within an hour.
std::vector<double> secondsToPositions(const Bytes& block, std::span<const int> positions);

}  // namespace forge::song
