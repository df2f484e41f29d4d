// Notes, volumes and the effects on the card's voices: what each channel's
// effect leaves in force for the ticks of its row, what each effect
// remembers, and the operations the sequencer calls. Each channel plays on a
// pair of voices: a new note starts on the one that rests while the note
// before fades out on the other, which avoids clicks.
#pragma once

#include <cstdint>

#include "music/format.h"

namespace music {

struct Player;  // player.h

inline constexpr std::uint8_t kFloorLevel = 0x27;  // where a replaced note fades to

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
// Each is set by the effect of its name and used by the mode of that name;
// the combined modes use the portamento's and the vibrato's memories too.
struct EffectMemories {
    std::uint8_t volumeSlideStep = 0;
    std::uint8_t periodSlideStep = 0;
    std::uint8_t portamentoSpeed = 0;  // TonePortamento
    std::uint16_t portamentoTarget = 0;  // TonePortamento
    std::uint8_t tremoloSpeed = 0;  // the parameter's high nibble x4
    std::uint8_t tremoloDepth = 0;
    std::uint8_t tremoloPosition = 0;
    std::uint8_t arpeggioPhase = 0;
    std::uint8_t arpeggioHigh = 0;
    std::uint8_t arpeggioLow = 0;
    std::uint8_t vibratoSpeed = 0;  // the parameter's high nibble x4
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoPosition = 0;
    std::uint8_t portamentoVolumeStep = 0;
    std::uint8_t vibratoVolumeStep = 0;
    std::uint8_t retriggerInterval = 0;
    std::uint8_t retriggerCount = 0;
    std::uint8_t restartDelay = 0;
    std::uint8_t cutCount = 0;  // NoteCut
};

// Starts the channel's note on the other voice of its pair, fading the one before.
void startNote(Player&, unsigned channel);
// Ramps the selected voice to the card volume of `volume`.
void applyVolume(Player&, std::uint8_t volume);
// An effect at row time, with the channel's voice selected.
void runEffect(Player&, unsigned channel, Effect effect, std::uint8_t parameter);
// The channel's mode on a tick that reads no row, with its voice selected.
void runMode(Player&, unsigned channel);
std::uint16_t cardVolume(const Player&, std::uint8_t volume);
std::uint16_t frequencyOf(const Player&, std::uint16_t period);
std::uint16_t notePeriodOf(const Player&, std::uint8_t instrument, std::uint8_t noteIndex);

}  // namespace music
