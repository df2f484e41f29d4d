// The song as the show plays it: the Module block in the memory of an
// emulated PC with the GF1 card, brought up by the music control layer in
// the show's order and played on in virtual time. So the forge's checks of
// the song's timing and its review sheet hear exactly what the show will.
#include <algorithm>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "music/music.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/tables.h"
#include "pc/dos.h"
#include "pc/gf1.h"
#include "pc/machine.h"
#include "song/song.h"

namespace forge::song {
namespace {

constexpr std::uint16_t kModuleParagraph = 0x1000;
constexpr int kTicksPerSecond = 50;

struct NullHost : pc::Host {};

// Keeps the card's line output.
struct SoundKeeper : pc::Host {
    std::vector<std::int16_t> frames;
    void playAudio(std::span<const std::int16_t> f, pc::AudioRate) override {
        frames.insert(frames.end(), f.begin(), f.end());
    }
};

// A PC playing the block from power-on, with the player's timer interrupts counted.
struct Playback {
    SoundKeeper host;
    pc::Machine machine{host};
    pc::Gf1 card;
    music::Music music{machine};
    long ticks = 0;

    explicit Playback(const Bytes& block) {
        machine.attach(card);
        machine.attachAudio(card);
        pc::dos::loadProgram(machine, "", {});
        if (pc::FarPtr{0, kModuleParagraph}.linear() + block.size() > pc::Machine::kVideoWindow)
            throw std::runtime_error("Module: the song does not fit below the video memory");
        std::copy(block.begin(), block.end(), machine.at(kModuleParagraph, 0));
        std::uint8_t soundOff = 0;
        music::musicStartup(music, soundOff);
        if (soundOff == pacing::kSilent) throw std::runtime_error("Module: the player found no card");
        music::preparePlayer(music, soundOff);
        // Stands in front of the player's handler at its address, as a counter.
        machine.defineHandler(music::kPlayerTickAddress, [this] {
            ++ticks;
            music::playerTick(music.player);
        });
        std::uint16_t pictureA = 0;
        music::fixUpModule(music, kModuleParagraph, pictureA);
        music::startMusic(music, soundOff);
    }
    std::uint16_t position() const { return music::playerPosition(music); }
};

// The player's frequency control for each period, as it sets the card up.
struct FrequencyTable {
    NullHost host;
    pc::Machine machine{host};
    pc::Gf1 card;
    music::Player player{machine};
    FrequencyTable() {
        machine.attach(card);
        if (!music::startCard(player, pc::Gf1::kDefaultBase))
            throw std::runtime_error("Module: the player found no card");
    }
};

}  // namespace

double noteRateHz(int note) {
    static const FrequencyTable table;
    const int index = note - music::EventStream::kNoteBase;
    if (index < 0 || index >= int(music::kPeriodNotes))
        throw std::runtime_error("Module: no period for note " + std::to_string(note));
    const std::uint16_t period = music::PeriodTables[0][std::size_t(index)];
    return table.player.frequencyTable[period] / 1024.0 * kFrameRateHz;
}

std::vector<double> secondsToPositions(const Bytes& block, std::span<const int> positions) {
    auto playback = std::make_unique<Playback>(block);
    std::vector<double> seconds;
    for (int position : positions) {
        while (playback->position() < position && playback->ticks < kTicksPerSecond * 3600L) playback->machine.spin();
        seconds.push_back(playback->position() >= position ? double(playback->ticks) / kTicksPerSecond : -1);
    }
    return seconds;
}

std::vector<std::int16_t> renderModule(const Bytes& block, double seconds) {
    auto playback = std::make_unique<Playback>(block);
    const pc::Time end = pc::secondsToTime(seconds);
    while (playback->machine.now() < end) playback->machine.spin();
    playback->machine.flushAudio();
    std::vector<std::int16_t> frames = std::move(playback->host.frames);
    frames.resize(std::min(frames.size(), std::size_t(2 * seconds * kFrameRateHz)));
    return frames;
}

}  // namespace forge::song
