// Any song block given to the player: fix-up, upload and a second and a half of
// playback on the emulated card must neither crash nor hang, and a present
// card keeps the show in music mode whatever the song holds.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz.h"
#include "music/format.h"
#include "music/music.h"
#include "pc/dos.h"
#include "pc/gf1.h"
#include "pc/machine.h"

namespace {

struct QuietHost : pc::Host {};

constexpr std::uint16_t kModuleSegment = 0x1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietHost host;
    pc::Machine m(host);
    pc::Gf1 card(0x240);
    m.attach(card);
    m.attachAudio(card);
    pc::dos::loadProgram(m, "", {});
    std::copy_n(data, std::min<std::size_t>(size, music::kModuleBytes), m.at(kModuleSegment, 0));

    music::Music music(m);
    std::uint8_t soundOff = 0;
    std::uint16_t pictureA = 0;
    music::musicStartup(music, soundOff);
    music::preparePlayer(music, soundOff);
    music::fixUpModule(music, kModuleSegment, pictureA);
    music::startMusic(music, soundOff);
    const pc::Time end = m.now() + pc::secondsToTime(1.5);
    while (m.now() < end) m.spin();
    music::stopMusic(music, soundOff);
    music::releasePlayer(music, soundOff);
    if (soundOff != 0) std::abort();  // the card is there: music mode whatever the song holds
    return 0;
}
