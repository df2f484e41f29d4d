// The song's notes: a slow opening of swelling chords (records 0 to 2, a row
// every 0.18 s) that hesitates and hurries into a brisk theme in A minor (a
// row every 0.1 s, sixteen rows a bar, four bars a pattern) for bass, drums,
// a lead and broken chords, whose records 3 to 14 repeat for as long as the
// show runs.
//
// Channels: 0 bass (panned left), 1 drums (right; in the opening a chord
// voice), 2 lead (right), 3 chords (left).
//
// Events of one row are read in stream order and the note starts after all of
// them, so each note is written as: set instrument, sample offset (if any; it
// must be the row's last effect that sets a per-tick mode), the note. A
// per-tick effect lasts one row, so vibrato and slides are repeated row by row.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "song/song.h"

namespace forge::song {
namespace {

constexpr int kBass = 0, kDrums = 1, kLead = 2, kChords = 3;
constexpr int kPad = 0, kBassInstrument = 1, kKit = 2;

constexpr double kSlowRowSeconds = 9 / 50.0, kMainRowSeconds = 5 / 50.0;

// Semitones above C0 of a name like "a4", "c#5" or "bb3".
int semitones(std::string_view name) {
    static constexpr int kLetter[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (name.size() < 2 || name[0] < 'a' || name[0] > 'g') throw std::runtime_error("bad note name");
    int s = kLetter[name[0] - 'a'];
    std::size_t i = 1;
    if (name[i] == '#')
        ++s, ++i;
    else if (name[i] == 'b' && i + 1 < name.size())
        --s, ++i;
    return s + 12 * (name[i] - '0');
}
// The pad and lead play middle C at code 60; the bass sounds two octaves lower.
int padNote(std::string_view name) { return 60 + semitones(name) - 48; }
int bassNote(std::string_view name) { return 60 + semitones(name) - 24; }

class Writer {
public:
    void event(int channel, int row, std::uint8_t code, std::uint8_t param) {
        if (row < 0 || row >= kRows) throw std::runtime_error("row outside the pattern");
        pattern_.channels[channel].push_back({std::uint8_t(row), code, param});
    }
    void effect(int channel, int row, Effect e, std::uint8_t param) {
        event(channel, row, music::effectCode(e), param);
    }
    // A note of `instrument` from sample offset `offset` (units of 256 bytes).
    void note(int channel, int row, int instrument, int code, int volume, int offset = 0) {
        effect(channel, row, Effect::SetInstrument, std::uint8_t(instrument));
        if (offset != 0) effect(channel, row, Effect::SampleOffset, std::uint8_t(offset));
        event(channel, row, std::uint8_t(code), std::uint8_t(volume));
    }
    // A glide to `code` from whatever the channel plays, at `speed` periods a
    // tick, kept up for `rows` rows.
    void glide(int channel, int row, int code, int speed, int rows, std::uint8_t volume = kKeepVolume) {
        effect(channel, row, Effect::TonePortamento, std::uint8_t(speed));
        event(channel, row, std::uint8_t(code), volume);
        for (int r = row + 1; r < std::min(kRows, row + rows); ++r) effect(channel, r, Effect::TonePortamento, 0);
    }
    Pattern done() {
        for (Stream& s : pattern_.channels)
            std::stable_sort(s.begin(), s.end(), [](const Event& a, const Event& b) { return a.row < b.row; });
        return pattern_;
    }

private:
    Pattern pattern_;
};

// One item of a melody line: a note name and a length in rows; "-" is a rest,
// a leading '~' glides into the note instead of striking it.
struct Item {
    std::string name;
    int rows;
};

std::vector<Item> parseLine(std::string_view line) {
    std::vector<Item> items;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        const std::size_t colon = line.find(':', i), end = std::min(line.find(' ', i), line.size());
        if (colon == std::string_view::npos || colon > end) throw std::runtime_error("melody item without length");
        items.push_back(
            {std::string(line.substr(i, colon - i)), std::stoi(std::string(line.substr(colon + 1, end - colon - 1)))});
        i = end;
    }
    return items;
}

struct LeadStyle {
    int volume = 60;
    int offset = kPadSustainOffset;  // where in the pad sample a struck note starts
    std::uint8_t vibrato = 0x52;  // speed 5, depth 2
    int vibratoFrom = 2;  // rows into a note before the vibrato sets in
    std::uint8_t fade = 0xFC;  // volume step a tick over a rest
    int glideSpeed = 10;
};

// A melody on `channel` from `row`: struck notes swell in from `offset`, held
// ones get vibrato, rests fade out what was sounding, with vibrato.
int melody(Writer& w, int channel, int row, std::string_view line, const LeadStyle& style) {
    bool sounding = false;
    for (const Item& item : parseLine(line)) {
        if (item.name == "-") {
            if (sounding)
                for (int r = row; r < row + item.rows; ++r)
                    w.effect(channel, r, Effect::VibratoVolumeSlide, style.fade);
            sounding = false;
        } else if (item.name[0] == '~') {
            const int glideRows = std::min(item.rows, 3);
            w.glide(channel, row, padNote(item.name.substr(1)), style.glideSpeed, glideRows);
            for (int r = row + glideRows; r < row + item.rows; ++r)
                w.effect(channel, r, Effect::Vibrato, style.vibrato);
            sounding = true;
        } else {
            w.note(channel, row, kPad, padNote(item.name), style.volume, style.offset);
            for (int r = row + style.vibratoFrom; r < row + item.rows; ++r)
                w.effect(channel, r, Effect::Vibrato, style.vibrato);
            sounding = true;
        }
        row += item.rows;
    }
    return row;
}

// Chord names to the pad's three voices, low to high.
struct Chord {
    const char* name;
    const char* bassRoot;
    const char* voices[3];
};
constexpr Chord kChordsTable[] = {
    // clang-format off
    {"Am", "a1", {"a3", "c4", "e4"}}, {"F", "f1", {"a3", "c4", "f4"}},  {"C", "c2", {"g3", "c4", "e4"}},
    {"G", "g1", {"g3", "b3", "d4"}},  {"Dm", "d2", {"a3", "d4", "f4"}}, {"E", "e2", {"g#3", "b3", "e4"}},
    {"Em", "e2", {"g3", "b3", "e4"}},
    // clang-format on
};
const Chord& chord(std::string_view name) {
    for (const Chord& c : kChordsTable)
        if (name == c.name) return c;
    throw std::runtime_error("unknown chord");
}

// Broken chords for a bar: eighth notes low, middle, high, middle, each
// struck at once and decaying a little on its second row.
void brokenChords(Writer& w, int row, const Chord& c, int volume) {
    static constexpr int kOrder[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int i = 0; i < 8; ++i) {
        const int r = row + 2 * i;
        w.note(kChords, r, kPad, padNote(c.voices[kOrder[i]]), i % 4 == 0 ? volume + 4 : volume, kPadSustainOffset);
        w.effect(kChords, r + 1, Effect::VolumeSlide, 0xFE);
    }
}

// A bass figure for a bar: 'R' root, 'O' octave above, 'F' fifth above.
void bassBar(Writer& w, int row, const Chord& c, std::string_view figure, int volume) {
    const int root = bassNote(c.bassRoot);
    for (int i = 0; i < int(figure.size()); ++i) {
        int code = 0;
        switch (figure[i]) {
        case 'R': code = root; break;
        case 'O': code = root + 12; break;
        case 'F': code = root + 7; break;
        default: continue;
        }
        w.note(kBass, row + i, kBassInstrument, code, i == 0 ? volume + 4 : volume);
    }
}

// Drum hits of a bar. 'K' kick, 'S' snare, 's' soft snare, 'H' hat, 'h' soft
// hat, 'O' open hat, 'C' crash, '1'..'4' toms from high to low. A hit that
// has rung out before the next one is silenced (volume 0) so that the kit's
// next hit cannot follow it in the sample.
struct Hit {
    DrumHit hit;
    int note;
    int volume;
};
bool hitFor(char c, Hit& h) {
    switch (c) {
    case 'K': h = {kKick, kKick.note, 64}; return true;
    case 'S': h = {kSnare, kSnare.note, 60}; return true;
    case 's': h = {kSnare, kSnare.note, 36}; return true;
    case 'H': h = {kClosedHat, kClosedHat.note, 42}; return true;
    case 'h': h = {kClosedHat, kClosedHat.note + 2, 28}; return true;
    case 'O': h = {kOpenHat, kOpenHat.note, 38}; return true;
    case 'C': h = {kCrash, kCrash.note, 64}; return true;
    case '1': h = {kTom, 67, 56}; return true;
    case '2': h = {kTom, 64, 56}; return true;
    case '3': h = {kTom, 60, 58}; return true;
    case '4': h = {kTom, 57, 60}; return true;
    default: return false;
    }
}

struct DrumTrack {
    struct Placed {
        int row;
        Hit hit;
    };
    std::vector<Placed> hits;
    void bar(int row, std::string_view pattern) {
        for (int i = 0; i < int(pattern.size()); ++i) {
            Hit h;
            if (hitFor(pattern[i], h)) hits.push_back({row + i, h});
        }
    }
    void write(Writer& w, double rowSeconds, int endRow = kRows) const {
        for (std::size_t i = 0; i < hits.size(); ++i) {
            const Placed& p = hits[i];
            w.note(kDrums, p.row, kKit, p.hit.note, p.hit.volume, p.hit.hit.offset);
            const int next = i + 1 < hits.size() ? hits[i + 1].row : endRow;
            const double speedUp = noteRateHz(p.hit.note) / noteRateHz(p.hit.hit.note);
            const int rang = int(std::ceil(p.hit.hit.seconds / speedUp / rowSeconds - 1e-9));
            const bool last = p.hit.hit.offset == kClosedHat.offset;  // nothing follows it in the kit
            if (!last && p.row + rang < next && p.row + rang < kRows)
                w.effect(kDrums, p.row + rang, Effect::SetVolume, 0);
        }
    }
};

// ---- The opening -------------------------------------------------------

// Record 0: A minor, then F, the voices entering one by one and swelling; a
// first phrase of the tune over F.
Pattern opening0() {
    Writer w;
    w.effect(kBass, 0, Effect::Speed, 9);
    w.note(kChords, 0, kPad, padNote("a3"), 30);
    w.note(kDrums, 4, kPad, padNote("c4"), 24);
    w.note(kLead, 8, kPad, padNote("e4"), 24);
    w.note(kBass, 16, kBassInstrument, bassNote("a1"), 32);
    // F: the top voice glides up a semitone, the bass steps down.
    w.glide(kLead, 32, padNote("f4"), 2, 4);
    w.note(kBass, 32, kBassInstrument, bassNote("f1"), 34);
    LeadStyle soft;
    soft.volume = 30;
    soft.offset = 24;
    soft.vibrato = 0x42;
    melody(w, kLead, 44, "e5:8 d5:4 c5:4 a4:4", soft);
    return w.done();
}

// Record 1: Dm, Am, F, G under the tune; the title appears at row 14.
Pattern opening1() {
    Writer w;
    w.effect(kBass, 0, Effect::Speed, 9);
    LeadStyle lead;
    lead.volume = 34;
    lead.offset = 36;
    lead.vibrato = 0x42;
    lead.vibratoFrom = 3;
    melody(w, kLead, 0, "f5:8 e5:4 d5:4 e5:12 c5:4 c5:8 a4:4 c5:4 d5:8 b4:4 g4:4", lead);
    // The two chord voices held from record 0 move to the nearest tones of each
    // chord by slow glides (a swell restarted would dip).
    const char* chords[4] = {"Dm", "Am", "F", "G"};
    const char* low[4] = {nullptr, nullptr, nullptr, "g3"};
    const char* high[4] = {"d4", "e4", "c4", "b3"};
    for (int bar = 0; bar < 4; ++bar) {
        const int row = 16 * bar;
        w.note(kBass, row, kBassInstrument, bassNote(chord(chords[bar]).bassRoot), 36);
        if (low[bar]) w.glide(kChords, row, padNote(low[bar]), 3, 6);
        w.glide(kDrums, row + 1, padNote(high[bar]), 3, 6);
    }
    return w.done();
}

// Record 2: the credits. C, then a hesitation (speeds 12 and 15), a quickening
// run over G (10, 9, 8, 7, 8) with rising toms, and a long E chord (15) with a
// riser; the break after row 19 starts the theme.
Pattern opening2() {
    Writer w;
    const int speeds[][2] = {{0, 9}, {7, 12}, {9, 15}, {10, 10}, {11, 9}, {12, 8}, {13, 7}, {14, 8}, {15, 15}};
    for (const auto& s : speeds) w.effect(kBass, s[0], Effect::Speed, std::uint8_t(s[1]));
    w.effect(kBass, 19, Effect::PatternBreak, 0);

    LeadStyle lead;
    lead.volume = 42;
    lead.offset = 40;
    lead.vibrato = 0x42;
    melody(w, kLead, 0, "e5:7 d5:2 c5:1 b4:1 c5:1 d5:1 e5:1 f5:1", lead);
    lead.vibrato = 0x52;
    lead.vibratoFrom = 1;
    melody(w, kLead, 15, "e5:5", lead);

    // The chord voices go on from record 1 (G3 and B3), gliding: C, F, G, E.
    w.note(kBass, 0, kBassInstrument, bassNote("c2"), 38);
    w.glide(kDrums, 1, padNote("c4"), 3, 3);
    w.note(kBass, 7, kBassInstrument, bassNote("f1"), 40);
    w.glide(kChords, 7, padNote("a3"), 3, 2);
    const char* run[] = {"g1", "a1", "b1", "c2", "d2"};
    for (int i = 0; i < 5; ++i) w.note(kBass, 10 + i, kBassInstrument, bassNote(run[i]), 40 + 2 * i);
    w.glide(kChords, 10, padNote("b3"), 6, 2);
    w.note(kBass, 15, kBassInstrument, bassNote("e2"), 48);
    w.glide(kChords, 15, padNote("g#3"), 3, 3);

    // Toms climbing through the quickening, then the riser on the drum channel.
    const int toms[] = {57, 59, 60, 62, 64, 67};
    for (int i = 0; i < 6; ++i) w.note(kDrums, 9 + i, kKit, toms[i], 34 + 4 * i, kTom.offset);
    w.note(kDrums, 15, kKit, kRiser.note, 52, kRiser.offset);
    return w.done();
}

// ---- The theme ---------------------------------------------------------

constexpr const char* kGroove = "K.H.S.H.K.KHS.HO";
constexpr const char* kGroove2 = "K.H.S.HKK.H.S.Hh";

struct ThemePart {
    const char* chords[4];
    const char* lead;  // 64 rows
    const char* drums[4];  // a bar each
    const char* bass = "R..RO.R.R..RO.F.";
};

Pattern theme(const ThemePart& part) {
    Writer w;
    w.effect(kBass, 0, Effect::Speed, 5);
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = chord(part.chords[bar]);
        bassBar(w, 16 * bar, c, part.bass, 50);
        brokenChords(w, 16 * bar, c, 38);
    }
    melody(w, kLead, 0, part.lead, LeadStyle{});
    DrumTrack d;
    for (int bar = 0; bar < 4; ++bar) d.bar(16 * bar, part.drums[bar]);
    d.write(w, kMainRowSeconds);
    return w.done();
}

// The hook (records 3, 4, 9, 10).
Pattern themeA() {
    return theme({{"Am", "F", "C", "G"},
                  "a4:3 c5:3 e5:2 d5:2 c5:2 e5:4 f5:3 e5:3 c5:2 a4:4 c5:4 "
                  "e5:3 g5:3 e5:2 d5:2 c5:2 d5:4 b4:6 d5:2 g4:6 -:2",
                  {"C.H.S.H.K.KHS.HO", kGroove2, kGroove, "K.H.S.HKK.S.SsSS"}});
}

// Its answer, ending on the dominant (records 5, 11).
Pattern themeB() {
    return theme({{"Dm", "Am", "F", "E"},
                  "f5:4 e5:2 d5:2 a4:4 d5:4 c5:4 b4:2 a4:2 e4:4 a4:4 "
                  "a4:3 c5:3 f5:2 e5:2 f5:2 g5:4 e5:6 d5:2 b4:4 g#4:4",
                  {kGroove, kGroove2, kGroove, "K.H.S.HKK.HKS.SS"}});
}

// Long gliding notes (records 6, 12).
Pattern themeC() {
    return theme({{"F", "G", "Em", "Am"},
                  "a4:6 c5:2 ~f5:8 g5:6 f5:2 ~d5:8 e5:6 d5:2 b4:8 c5:4 b4:4 a4:6 -:2",
                  {"C.H.S.H.K.KHS.HO", kGroove2, kGroove, "K.H.S.HKK.S.4321"},
                  "R...O...R..RO.F."});
}

// Climbing broken lines (records 7, 13).
Pattern themeD() {
    return theme({{"Dm", "Em", "F", "G"},
                  "d5:2 f5:2 a4:2 d5:2 f5:2 a4:2 d5:2 f5:2 e5:2 g5:2 b4:2 e5:2 g5:2 b4:2 e5:2 g5:2 "
                  "f5:2 a4:2 c5:2 f5:2 a4:2 c5:2 f5:2 e5:2 ~g5:8 ~d5:4 b4:4",
                  {kGroove, kGroove2, kGroove, "K.H.S.HKS.SSSSSS"},
                  "R.RO.RR.R.RO.RF."});
}

// The breakdown (record 8): held chords, hats and a sparse kick, the tune
// coming back in its second half.
Pattern themeE() {
    Writer w;
    w.effect(kBass, 0, Effect::Speed, 5);
    const char* chords[4] = {"F", "G", "Am", "E"};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = chord(chords[bar]);
        const int row = 16 * bar;
        w.note(kBass, row, kBassInstrument, bassNote(c.bassRoot), 56);
        w.note(kBass, row + 10, kBassInstrument, bassNote(c.bassRoot) + 12, 44);
        w.note(kChords, row, kPad, padNote(c.voices[0]), 40, 16);
        w.note(kChords, row + 8, kPad, padNote(c.voices[2]), 34, 32);
    }
    // The lead channel holds a middle chord voice until the tune comes back.
    for (int bar = 0; bar < 2; ++bar) w.note(kLead, 16 * bar, kPad, padNote(chord(chords[bar]).voices[1]), 34, 16);
    for (int r = 28; r < 32; ++r) w.effect(kLead, r, Effect::VolumeSlide, 0xFF);
    LeadStyle lead;
    lead.offset = 32;
    melody(w, kLead, 32, "e5:8 d5:4 c5:4 b4:12 -:4", lead);
    DrumTrack d;
    d.bar(0, "K.......h...h.h.");
    d.bar(16, "K.......h.h.h.hh");
    d.bar(32, "K.H.h.H.K.H.h.H.");
    d.bar(48, "K.H.S.H.K.H.S.SS");
    d.write(w, kMainRowSeconds);
    return w.done();
}

// The turnaround (record 14), back to the hook at record 3.
Pattern themeF() {
    ThemePart part{{"F", "G", "Am", "E"},
                   "a4:3 c5:3 f5:2 e5:2 c5:2 a4:4 b4:3 d5:3 g5:2 f5:2 d5:2 b4:4 "
                   "c5:3 e5:3 a4:2 c5:2 e5:2 a4:4 g#4:6 b4:2 e5:8",
                   {"C.H.S.H.K.KHS.HO", kGroove2, kGroove, "K.S.S.SSS.SSSS11"}};
    Pattern p = theme(part);
    p.channels[kBass].push_back({63, music::effectCode(Effect::PositionJump), 3});
    return p;
}

}  // namespace

Score composeScore() {
    Score s;
    s.patterns = {opening0(), opening1(), opening2(), themeA(), themeB(), themeC(), themeD(), themeE(), themeF()};
    //          record:  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14
    s.order = {0, 1, 2, 3, 3, 4, 5, 6, 7, 3, 3, 4, 5, 6, 8};
    return s;
}

}  // namespace forge::song
