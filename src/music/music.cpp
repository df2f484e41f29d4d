/*
 * Puts the player behind one switch, soundOff: musicStartup sets it by whether a card was found,
 * and the later steps return at once when it says silent. Only the module's fix-up runs
 * regardless.
 */
#include "music/music.h"

#include "music/module.h"

namespace music {

void musicStartup(Music& music, std::uint8_t& soundOff) {
    soundOff = startCard(music.player, 0) ? 0 : pacing::kSilent;  // 0: port from ULTRASND, else probed
}

void preparePlayer(Music& music, std::uint8_t soundOff) {
    if (soundOff == pacing::kSilent) return;
    installPlayerTimer(music.player);
}

// Runs in silent mode too: PictureA's place comes from it.
void fixUpModule(Music& music, std::uint16_t moduleParagraph, std::uint16_t& pictureAParagraph) {
    music.moduleParagraph = moduleParagraph;
    fixUpModule(music.machine, moduleParagraph, pictureAParagraph);
}

void startMusic(Music& music, std::uint8_t soundOff) {
    if (soundOff == pacing::kSilent) return;
    // The upload needs the absolute references and decoded samples that fixUpModule leaves;
    // playback comes last.
    loadModule(music.player, pc::FarPtr{0, music.moduleParagraph});
    setMasterVolume(music.player, kStartVolume);
    startPlayback(music.player);
}

void stopMusic(Music& music, std::uint8_t soundOff) {
    if (soundOff == pacing::kSilent) return;
    silenceVoices(music.player);
}

void releasePlayer(Music& music, std::uint8_t soundOff) {
    if (soundOff == pacing::kSilent) return;
    restoreTimer(music.player);
}

// Refers to the player's own counter, so it is valid only while `music` exists.
const std::uint16_t& playerPosition(const Music& music) { return music.player.playerPosition; }

}  // namespace music
