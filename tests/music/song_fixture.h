// Small songs for the player's tests, written into machine memory in the
// module layout (relative references, delta-coded samples), and a test rig:
// a machine with a card behind a port recorder and the music state.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "music/module.h"
#include "music/music.h"
#include "music/sequencer.h"
#include "pc/dos.h"
#include "pc/gf1.h"
#include "pc/machine.h"

namespace musictest {

inline constexpr std::uint16_t kModuleParagraph = 0x1000;
inline constexpr std::uint16_t kRate0 = 8368;  // finetune 0

struct Instrument {
    Instrument(std::vector<std::uint8_t> plain = {}, std::uint16_t rateHz = kRate0, std::uint32_t loopFrom = 0,
               std::uint32_t loopTo = 0, std::optional<std::uint32_t> at = std::nullopt)
        : sample(std::move(plain)), rate(rateHz), loopStart(loopFrom), loopEnd(loopTo), placeAt(at) {}
    std::vector<std::uint8_t> sample;  // plain unsigned 8-bit; the writer delta-codes it
    std::uint16_t rate = kRate0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    std::optional<std::uint32_t> placeAt;  // byte offset in the block (a multiple of 16), else appended
};

struct Event {
    std::uint8_t row;
    std::uint8_t code;
    std::uint8_t parameter;
};
inline Event note(std::uint8_t row, std::uint8_t code, std::uint8_t volume = 0xFF) { return {row, code, volume}; }
using music::Effect;
inline Event effect(std::uint8_t row, Effect e, std::uint8_t parameter) {
    return {row, music::effectCode(e), parameter};
}

struct Record {
    Record(std::uint16_t rowCount = 64, std::initializer_list<int> channelStreams = {}) : rows(rowCount) {
        streams.fill(-1);
        int c = 0;
        for (int s : channelStreams) streams[c++] = s;
    }
    std::uint16_t rows;
    std::array<int, music::PatternRecord::kStreamCount> streams;  // index into Song::streams, -1 = absent
};

struct Song {
    std::uint8_t channels = 4;
    std::uint8_t speed = 6;
    std::vector<Instrument> instruments;
    std::vector<std::vector<Event>> streams;
    std::vector<Record> records;
    std::vector<int> tracks;  // TrackTable entries: stream index or -1
};

// Where the writer put each part, as byte offsets in the block.
struct Layout {
    std::uint32_t base = 0;  // linear address of the block
    std::uint32_t instruments = 0;
    std::uint32_t tracks = 0;
    std::uint32_t records = 0;
    std::vector<std::uint32_t> streams;
    std::vector<std::uint32_t> samples;
    std::uint32_t end = 0;
};

inline void put16(pc::Machine& m, std::uint32_t at, std::uint16_t v) { m.writeWord(at, v); }
inline void put32(pc::Machine& m, std::uint32_t at, std::uint32_t v) { m.writeDword(at, v); }
// A stored reference to block offset `at`: a non-zero paragraph, offset below 16.
inline void putRef(pc::Machine& m, std::uint32_t where, std::uint32_t at) {
    put16(m, where + music::ModuleRef::kOffset, static_cast<std::uint16_t>(at & 15));
    put16(m, where + music::ModuleRef::kParagraph, static_cast<std::uint16_t>(at >> 4));
}

inline std::uint32_t align16(std::uint32_t x) { return (x + 15) & ~15u; }

inline Layout writeSong(pc::Machine& m, std::uint16_t paragraph, const Song& song) {
    using H = music::ModuleHeader;
    using I = music::InstrumentRecord;
    using P = music::PatternRecord;
    using E = music::EventStream;
    using R = music::ModuleRef;
    Layout l;
    l.base = pc::FarPtr{0, paragraph}.linear();
    const std::uint32_t b = l.base;
    l.instruments = H::kBytes;
    l.tracks = l.instruments + static_cast<std::uint32_t>(song.instruments.size()) * I::kBytes;
    l.records = l.tracks + static_cast<std::uint32_t>(song.tracks.size()) * R::kBytes;
    std::uint32_t at = align16(l.records + static_cast<std::uint32_t>(song.records.size()) * P::kBytes);
    for (const auto& s : song.streams) {
        l.streams.push_back(at);
        at = align16(at + E::kLeadIn + E::kEventBytes * (static_cast<std::uint32_t>(s.size()) + 1));
    }
    for (const auto& ins : song.instruments) {
        const std::uint32_t place = ins.placeAt.value_or(at);
        l.samples.push_back(place);
        if (!ins.placeAt) at = align16(at + static_cast<std::uint32_t>(ins.sample.size()));
    }
    l.end = at;

    *m.at(b + H::kPreamble) = 1;
    *m.at(b + H::kChannelCount) = song.channels;
    *m.at(b + H::kInstrumentCount) = static_cast<std::uint8_t>(song.instruments.size());
    put16(m, b + H::kInstruments, static_cast<std::uint16_t>(l.instruments));
    put16(m, b + H::kInstruments + R::kParagraph, 0);
    *m.at(b + H::kSongLength) = static_cast<std::uint8_t>(song.records.size());
    put16(m, b + H::kPatterns, static_cast<std::uint16_t>(l.records));
    put16(m, b + H::kPatterns + R::kParagraph, 0);
    put16(m, b + H::kTrackCount, static_cast<std::uint16_t>(song.tracks.size()));
    put16(m, b + H::kTrackTable, static_cast<std::uint16_t>(l.tracks));
    put16(m, b + H::kTrackTable + R::kParagraph, 0);
    *m.at(b + H::kInitialTempo) = 125;
    *m.at(b + H::kInitialSpeed) = song.speed;

    for (std::size_t i = 0; i < song.instruments.size(); ++i) {
        const Instrument& ins = song.instruments[i];
        const std::uint32_t r = b + l.instruments + static_cast<std::uint32_t>(i) * I::kBytes;
        *m.at(r + I::kVoiceMode) = 0;
        const std::string name = "instrument" + std::to_string(i) + ".pat";
        for (std::size_t k = 0; k < name.size(); ++k)
            *m.at(r + I::kName + static_cast<std::uint32_t>(k)) = static_cast<std::uint8_t>(name[k]);
        putRef(m, r + I::kSample, l.samples[i]);
        put32(m, r + I::kLength, static_cast<std::uint32_t>(ins.sample.size()));
        put16(m, r + I::kRate, ins.rate);
        put32(m, r + I::kLoopStart, ins.loopStart);
        put32(m, r + I::kLoopEnd, ins.loopEnd);
        std::uint8_t previous = 128;
        for (std::size_t k = 0; k < ins.sample.size(); ++k) {
            *m.at(b + l.samples[i] + static_cast<std::uint32_t>(k)) =
                static_cast<std::uint8_t>(ins.sample[k] - previous + 128);
            previous = ins.sample[k];
        }
    }
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        const std::uint32_t where = b + l.tracks + static_cast<std::uint32_t>(t) * R::kBytes;
        if (song.tracks[t] < 0)
            put32(m, where, 0);
        else
            putRef(m, where, l.streams[static_cast<std::size_t>(song.tracks[t])]);
    }
    for (std::size_t k = 0; k < song.records.size(); ++k) {
        const std::uint32_t r = b + l.records + static_cast<std::uint32_t>(k) * P::kBytes;
        put16(m, r + P::kRows, song.records[k].rows);
        for (unsigned c = 0; c < P::kStreamCount; ++c) {
            const int s = song.records[k].streams[c];
            if (s < 0)
                put32(m, r + P::kStreams + R::kBytes * c, 0);
            else
                putRef(m, r + P::kStreams + R::kBytes * c, l.streams[static_cast<std::size_t>(s)]);
        }
    }
    for (std::size_t s = 0; s < song.streams.size(); ++s) {
        std::uint32_t w = b + l.streams[s] + E::kLeadIn;  // 0, 0, 0
        for (const Event& e : song.streams[s]) {
            *m.at(w++) = e.row;
            *m.at(w++) = e.code;
            *m.at(w++) = e.parameter;
        }
        for (int k = 0; k < E::kEventBytes; ++k) *m.at(w++) = E::kEndMark;
    }
    return l;
}

// A device in front of the card that notes every access to the ports a card
// could use (200h..3FFh, less those the VGA answers) and passes on what the card claims.
struct PortAccess {
    std::uint16_t port;
    std::uint8_t value;
    bool write;
    bool interruptsEnabled;  // the flag at the moment of the access
};
class PortRecorder : public pc::PortDevice {
public:
    explicit PortRecorder(pc::PortDevice* card) : card_(card) {}
    bool claims(std::uint16_t port) const override { return port >= 0x200 && port < 0x400; }
    std::uint8_t in8(std::uint16_t port, pc::Time now) override {
        const std::uint8_t v = card_ && card_->claims(port) ? card_->in8(port, now) : 0xFF;
        log.push_back({port, v, false, machine && machine->interruptsEnabled()});
        return v;
    }
    void out8(std::uint16_t port, std::uint8_t value, pc::Time now) override {
        log.push_back({port, value, true, machine && machine->interruptsEnabled()});
        if (card_ && card_->claims(port)) card_->out8(port, value, now);
    }
    // The base ports the accesses belong to, in the order first touched.
    std::vector<std::uint16_t> basesTouched() const {
        std::vector<std::uint16_t> bases;
        for (const PortAccess& a : log) {
            const auto base = static_cast<std::uint16_t>((a.port >= 0x300 ? a.port - 0x100 : a.port) & 0xFFF0);
            if (bases.empty() || std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(base);
        }
        return bases;
    }
    std::vector<PortAccess> log;
    const pc::Machine* machine = nullptr;

private:
    pc::PortDevice* card_;
};

struct NullHost : pc::Host {};

// A machine with a card (or none) behind the recorder, the program loaded
// with `environment`, and fresh music state.
struct Rig {
    explicit Rig(std::optional<std::uint16_t> cardPort = 0x240, std::vector<std::string> environment = {})
        : card(cardPort.value_or(0x240)), recorder(cardPort ? &card : nullptr) {
        machine.attach(recorder);
        recorder.machine = &machine;
        pc::dos::loadProgram(machine, "", environment);
    }
    NullHost host;
    pc::Machine machine{host};
    pc::Gf1 card;
    PortRecorder recorder;
    music::Music music{machine};
    music::Player& player() { return music.player; }

    // Writes the song, then brings the player up as the show does: card, timer
    // (counted), fix-up, upload, master volume 58, playback.
    Layout startSong(const Song& song) {
        const Layout layout = writeSong(machine, kModuleParagraph, song);
        music::Player& p = player();
        EXPECT_TRUE(music::startCard(p, 0));
        music::installPlayerTimer(p);
        countTicks();
        std::uint16_t pictureA = 0;
        music::fixUpModule(machine, kModuleParagraph, pictureA);
        music::loadModule(p, pc::FarPtr{0, kModuleParagraph});
        music::setMasterVolume(p, 58);
        music::startPlayback(p);
        return layout;
    }
    // Lets virtual time run until `ticks` more player interrupts have come.
    void runTicks(unsigned ticks) {
        const std::uint64_t until = tickCount + ticks;
        while (tickCount < until) machine.spin();
    }
    // Counts the player's interrupts by standing in front of playerTick at its address.
    void countTicks() {
        machine.defineHandler(music::kPlayerTickAddress, [this] {
            ++tickCount;
            music::playerTick(music.player);
            if (onTick) onTick();
        });
    }
    // The card renders lazily; brings its voices up to the current time.
    void catchUpCard() {
        struct Discard : pc::AudioSink {
            void audioFrames(std::span<const std::int16_t>, pc::AudioRate) override {}
        } discard;
        card.renderUntil(machine.now(), discard);
    }
    std::uint64_t tickCount = 0;
    std::function<void()> onTick;
};

}  // namespace musictest
