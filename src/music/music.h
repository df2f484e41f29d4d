// The music control layer: the only way show control touches the music. Every
// operation but `musicStartup` and `fixUpModule` does nothing in silent mode.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace music {

struct Music {
    explicit Music(pc::Machine& m) : machine(m) {}
    pc::Machine& machine;
    std::uint16_t playerPosition = 0;  // the player's row counter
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
