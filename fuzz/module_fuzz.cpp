// Any song block given to the player: fix-up, upload and six seconds of
// playback (300 ticks at the song's start tempo) must neither crash nor hang,
// a present card keeps the show in music mode whatever the song holds, and the
// timer goes back to the handler it was taken from.
//
// The card is a register-keeping stand-in without sound, so each input costs
// the player's work only; the card's own rendering has its tests in tests/pc.
#include <algorithm>
#include <cstdlib>

#include "fuzz/fuzz.h"
#include "fuzz/register_card.h"
#include "music/format.h"
#include "music/music.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

struct QuietHost : pc::Host {};

constexpr std::uint16_t kModuleSegment = 0x1000;
constexpr double kPlaySeconds = 6.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietHost host;
    pc::Machine m(host);
    fuzzing::RegisterCard card(0x240);
    m.attach(card);
    pc::dos::loadProgram(m, "", {});
    std::copy_n(data, std::min<std::size_t>(size, music::kModuleBytes), m.at(kModuleSegment, 0));
    const pc::FarPtr biosTimer = m.vector(pc::Machine::kTimerInterrupt);

    music::Music music(m);
    std::uint8_t soundOff = 0;
    std::uint16_t pictureA = 0;
    music::musicStartup(music, soundOff);
    music::preparePlayer(music, soundOff);
    music::fixUpModule(music, kModuleSegment, pictureA);
    music::startMusic(music, soundOff);
    const pc::Time end = m.now() + pc::secondsToTime(kPlaySeconds);
    while (m.now() < end) m.spin();
    music::stopMusic(music, soundOff);
    music::releasePlayer(music, soundOff);
    if (soundOff != 0) std::abort();  // the card is there: music mode whatever the song holds
    if (m.vector(pc::Machine::kTimerInterrupt) != biosTimer) std::abort();
    return 0;
}
