// No player yet: no card is ever found, so the show always runs silent.
#include "music/music.h"

namespace music {

void musicStartup(Music&, std::uint8_t& soundOff) { soundOff = 0xFF; }
void preparePlayer(Music&, std::uint8_t) {}
void fixUpModule(Music&, std::uint16_t, std::uint16_t&) {}
void startMusic(Music&, std::uint8_t) {}
void stopMusic(Music&, std::uint8_t) {}
void releasePlayer(Music&, std::uint8_t) {}
const std::uint16_t& playerPosition(const Music& m) { return m.playerPosition; }

}  // namespace music
