// The music control layer: the only way show control touches the music. Every
// operation but `musicStartup` and `fixUpModule` does nothing in silent mode
// (`soundOff` pacing::kSilent, 0xFF; any other value counts as music mode).
//
// Show control calls them in this order: musicStartup (unless the command tail
// asked for silence), preparePlayer, fixUpModule, startMusic, ... stopMusic,
// releasePlayer. The pictures may be written over the song's samples only
// after startMusic, which has copied them into the card.
#pragma once

#include <cstdint>

#include "music/player.h"
#include "pacing/sync.h"
#include "pc/machine.h"

namespace music {

inline constexpr std::uint8_t kStartVolume = 58;

struct Music {
    explicit Music(pc::Machine& m) : machine(m), player(m) {}
    pc::Machine& machine;
    Player player;  // holds playerPosition, the row counter
    std::uint16_t moduleParagraph = 0;  // where fixUpModule found the song
};

void musicStartup(Music&, std::uint8_t& soundOff);
void preparePlayer(Music&, std::uint8_t soundOff);
// Relocates the module at `moduleParagraph` in place and decodes its samples;
// the first non-empty sample's paragraph becomes `pictureAParagraph` (left
// alone when it is not 0 already or when no sample has data).
void fixUpModule(Music&, std::uint16_t moduleParagraph, std::uint16_t& pictureAParagraph);
void startMusic(Music&, std::uint8_t soundOff);
void stopMusic(Music&, std::uint8_t soundOff);
void releasePlayer(Music&, std::uint8_t soundOff);

const std::uint16_t& playerPosition(const Music&);

}  // namespace music
