// Any song block given to the player: fix-up, upload and six seconds of
// playback (300 ticks at the song's start tempo) must neither crash nor hang,
// a present card keeps the show in music mode whatever the song holds, and the
// timer goes back to the handler it was taken from.
//
// The card is a register-keeping stand-in without sound, so each input costs
// the player's work only; the card's own rendering has its tests in tests/pc.
// For the same reason the samples are cut to 8 KiB in all, before the fix-up
// and again before the upload:
// the upload runs the same loop for any length, and uploads of megabytes
// would take the fuzzer's time.
#include <algorithm>
#include <cstdlib>

#include "fuzz/fuzz.h"
#include "fuzz/register_card.h"
#include "music/format.h"
#include "music/module.h"
#include "music/music.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

struct QuietHost : pc::Host {};

constexpr std::uint16_t kModuleSegment = 0x1000;
constexpr double kPlaySeconds = 6.0;
constexpr std::uint32_t kSampleBudget = 8192;

// Cuts the low 16 bits of each instrument's length (what the fix-up decodes
// and the player uploads) so that all of them add up to at most
// kSampleBudget bytes. `base` is what the instrument reference counts from:
// the block before the fix-up, 0 after it.
void cutSamples(pc::Machine& m, std::uint32_t base) {
    using H = music::ModuleHeader;
    using I = music::InstrumentRecord;
    const std::uint32_t block = pc::FarPtr{0, kModuleSegment}.linear();
    const std::uint32_t records = base + music::readModuleRef(m, block + H::kInstruments).linear();
    std::uint32_t budget = kSampleBudget;
    for (unsigned i = 0; i < *m.at(block + H::kInstrumentCount); ++i) {
        const std::uint32_t at = records + i * I::kBytes + I::kLength;
        const std::uint32_t length = m.readDword(at);
        const std::uint32_t bytes = std::min(length & 0xFFFF, budget);
        budget -= bytes;
        m.writeDword(at, (length & 0xFFFF0000u) | bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietHost host;
    pc::Machine m(host);
    fuzzing::RegisterCard card(0x240);
    m.attach(card);
    pc::dos::loadProgram(m, "", {});
    // The rest of the block, and free memory up to the video window, read as
    // end marks (FF FF FF), so a stream that runs past the input ends there
    // instead of reading a row's worth of zero events.
    std::uint8_t* block = m.at(kModuleSegment, 0);
    std::fill(block, m.at(pc::Machine::kVideoWindow), std::uint8_t{0xFF});
    std::copy_n(data, std::min<std::size_t>(size, music::kModuleBytes), block);
    cutSamples(m, pc::FarPtr{0, kModuleSegment}.linear());
    const pc::FarPtr biosTimer = m.vector(pc::Machine::kTimerInterrupt);

    music::Music music(m);
    std::uint8_t soundOff = 0;
    std::uint16_t pictureA = 0;
    music::musicStartup(music, soundOff);
    music::preparePlayer(music, soundOff);
    music::fixUpModule(music, kModuleSegment, pictureA);
    cutSamples(m, 0);
    music::startMusic(music, soundOff);
    const pc::Time end = m.now() + pc::secondsToTime(kPlaySeconds);
    while (m.now() < end) m.spin();
    music::stopMusic(music, soundOff);
    music::releasePlayer(music, soundOff);
    if (soundOff != 0) std::abort();  // the card is there: music mode whatever the song holds
    if (m.vector(pc::Machine::kTimerInterrupt) != biosTimer) std::abort();
    return 0;
}
