// Writes small hand-made songs in the module layout, one file each, as seeds
// for the module fuzz target: between them they use every effect (0..26),
// notes with and without volume, looped, one-shot and empty instruments,
// breaks, jumps (also past the song's end), tempo, speed and pattern delays.
//
//   module_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>  // the song writer shares a header with the player's tests

#include "music/song_fixture.h"

namespace {

using namespace musictest;

// Effect n by its number, the unnamed ones (5, 14, 25, 26) too.
Event fx(std::uint8_t row, unsigned n, std::uint8_t parameter) {
    return {row, music::effectCode(static_cast<Effect>(n)), parameter};
}

Song base() {
    Song s;
    s.channels = 4;
    s.instruments = {
        // clang-format off
        Instrument{std::vector<std::uint8_t>(600, 170), kRate0, 40, 560},  // looped
        Instrument{std::vector<std::uint8_t>(300, 80), 8427},              // once, finetune +1
        Instrument{},                                                      // empty
        // clang-format on
    };
    return s;
}

// Every effect on a row of its own, channel 0 keeping a note under them.
Song everyEffect() {
    Song s = base();
    std::vector<Event> a{note(0, 60, 40), effect(0, Effect::SetInstrument, 0)};
    const std::uint8_t parameters[27] = {1, 3, 0x04, 50,   0x08, 0, 0x10, 0x48, 0x37, 0x6F, 0x02, 0xFE, 0, 1,
                                         0, 2, 1,    0xFC, 3,    2, 3,    140,  0xF8, 0xC8, 2,    0,    0};
    for (std::uint8_t n = 0; n < 27; ++n) {
        if (n == 12 || n == 13) continue;  // the sequence effects get a song of their own
        const auto row = static_cast<std::uint8_t>(1 + n);
        a.push_back(note(row, static_cast<std::uint8_t>(48 + n % 12), n % 3 ? 0xFF : 20));
        a.push_back(fx(row, n, parameters[n]));
    }
    std::vector<Event> b{effect(0, Effect::SetInstrument, 1),
                         note(0, 72),
                         effect(1, Effect::TonePortamento, 8),
                         note(1, 67, 30),
                         effect(3, Effect::PortamentoVolumeSlide, 0x0F),
                         effect(4, Effect::Vibrato, 0x8F),
                         effect(5, Effect::VibratoVolumeSlide, 0xF1),
                         effect(6, Effect::Tremolo, 0xFF),
                         effect(7, Effect::SampleOffset, 1),
                         note(7, 40),
                         effect(8, Effect::Retrigger, 0),
                         effect(9, Effect::NoteCut, 0),
                         effect(10, Effect::RestartDelay, 0),
                         note(11, 95, 64),
                         effect(11, Effect::Arpeggio, 0xFF)};
    s.streams = {a, b};
    s.records = {Record(32, {0, 1}), Record(8, {1, 0})};
    return s;
}

// Breaks, jumps back and past the end, tempo changes and pattern delays.
Song sequence() {
    Song s = base();
    std::vector<Event> a{effect(0, Effect::SetInstrument, 0), note(0, 50),
                         effect(1, Effect::Tempo, 32),        effect(2, Effect::Tempo, 255),
                         effect(3, Effect::Speed, 2),         effect(4, Effect::PatternDelay, 3),
                         effect(5, Effect::Speed, 0),         effect(6, Effect::PatternBreak, 0)};
    std::vector<Event> b{effect(0, Effect::SetInstrument, 1), note(0, 55), effect(2, Effect::PositionJump, 0),
                         effect(2, Effect::PatternBreak, 0)};
    std::vector<Event> c{note(0, 62), effect(1, Effect::PositionJump, 9), effect(1, Effect::Tempo, 45)};
    s.streams = {a, b, c};
    s.records = {Record(8, {0}), Record(4, {1, -1, 0}), Record(4, {2}), Record(0, {}), Record(300, {0, 1, 2})};
    return s;
}

// One row of each counted and pitch effect on four channels at once, at speed 3.
Song dense() {
    Song s = base();
    s.speed = 3;
    s.channels = 8;
    std::vector<std::vector<Event>> streams;
    for (unsigned c = 0; c < 8; ++c) {
        const auto ins = static_cast<std::uint8_t>(c % 3);
        streams.push_back({effect(0, Effect::SetInstrument, ins),
                           note(0, static_cast<std::uint8_t>(36 + 7 * c), 64),
                           effect(1, Effect::PeriodSlide, static_cast<std::uint8_t>(c & 1 ? 0x08 : 0xF8)),
                           effect(2, Effect::FinePeriodSlide, static_cast<std::uint8_t>(c * 30)),
                           effect(3, Effect::SetPan, static_cast<std::uint8_t>(c * 32)),
                           effect(4, Effect::VolumeSlide, 0x81),
                           effect(5, Effect::FineVolume, 0x7F),
                           effect(6, Effect::SetVolume, 64),
                           effect(7, Effect::SetFinetune, static_cast<std::uint8_t>(c)),
                           note(8, 36),
                           effect(8, Effect::TonePortamento, 0xFF),
                           note(8, 95),
                           {9, 0xC0, 0},
                           {9, 0x9B, 1}});
    }
    s.streams = streams;
    s.records = {Record(16, {0, 1, 2, 3, 4, 5, 6, 7})};
    return s;
}

bool save(const std::string& path, const Song& song) {
    NullHost host;
    pc::Machine m(host);
    const Layout l = writeSong(m, kModuleParagraph, song);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(m.at(l.base)), static_cast<std::streamsize>(l.end));
    return out.good();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: module_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = save(dir + "/every_effect.bin", everyEffect()) && save(dir + "/sequence.bin", sequence()) &&
                    save(dir + "/dense.bin", dense());
    if (!ok) std::fprintf(stderr, "cannot write the seeds in %s\n", dir.c_str());
    return ok ? 0 : 1;
}
