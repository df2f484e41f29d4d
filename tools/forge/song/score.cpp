// The song's notes: a slow opening of swelling chords under a first telling
// of the tune (records 0 to 2, a row every 0.18 s) that hesitates and
// hurries into a brisk theme in A minor (a row every 0.1 s, sixteen rows a
// bar, four bars a pattern) whose records 3 to 14 repeat for as long as the
// show runs. The theme breathes: the hook and its answer a little below the
// climbing lines and the turnaround, the gliding notes starting without the
// drums and the bass's figure and building back, the breakdown quietest.
//
// Channels, and where each sits (the card's pan, 0 left to 15 right): the
// weight in the middle, the tune and its chords about a third of the way
// out to either side: 0 bass (7), 1 drums (8; in the opening the chord pad),
// 2 broken chords on a pluck (10), 3 the lead, which carries the tune (5).
// The pans are set once, in record 0, on both voices of each channel; the
// player never sets them back, since the song never restarts.
//
// Events of one row are read in stream order and the note starts after all of
// them, so each note is written as: set instrument, sample offset (if any; it
// must be the row's last effect that sets a per-tick mode), the note. A
// per-tick effect lasts one row, so vibrato, arpeggio and slides are repeated
// row by row.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "music/tables.h"
#include "song/song.h"

namespace forge::song {
namespace {

constexpr int kBass = 0, kDrums = 1, kChords = 2, kLead = 3;
constexpr int kPadChannel = kDrums;  // the opening's chords

constexpr double kMainRowSeconds = 5 / 50.0;

// The set pan effect's parameter for pan `p` (0..15): p = (parameter + 60) / 8.
constexpr std::uint8_t panParameter(int p) { return std::uint8_t(8 * p + 4 - 60); }
constexpr int kPan[kChannels] = {7, 8, 10, 5};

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
// The lead, the pluck and the pads play middle C at code 60; the bass C-2.
int note(std::string_view name) { return 60 + semitones(name) - 48; }
int bassNote(std::string_view name) { return 60 + semitones(name) - 24; }

// The card's gain at the player's volume v (0..64), from its volume table:
// the register's top four bits are an exponent, the next eight a mantissa.
double cardGain(int v) {
    const std::uint16_t r = music::VolumeTable[std::size_t(v)];
    return double(1u << (r >> 12)) * double(256 + ((r >> 4) & 0xFF));
}

// The whole mix sits this far below the volumes the score is written in (a
// gain of 0.63, 4 dB), which leaves the card's output room for the kick's
// and the bass's weight and the loudness of a tune rather than of a wall.
constexpr double kMixGain = 0.63;

// The volume whose gain on the card is closest to kMixGain times `level`
// times that of `v`.
int mixVolume(int v, double level) {
    if (v == 0) return 0;
    const double want = kMixGain * level * cardGain(v);
    int best = 1;
    for (int u = 1; u <= 64; ++u)
        if (std::abs(cardGain(u) - want) < std::abs(cardGain(best) - want)) best = u;
    return best;
}

class Writer {
public:
    // The level of every note struck in bars `first` to `last`, as a gain
    // (1 = as written): the score's swells and its quieter passages.
    void level(int first, int last, double gain) {
        for (int r = 16 * first; r < std::min(kRows, 16 * (last + 1)); ++r) level_[std::size_t(r)] = gain;
    }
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
        event(channel, row, std::uint8_t(code), std::uint8_t(mixVolume(volume, level_[std::size_t(row)])));
    }
    // A glide to `code` from whatever the channel plays, at `speed` periods a
    // tick, kept up for `rows` rows.
    void glide(int channel, int row, int code, int speed, int rows, std::uint8_t volume = kKeepVolume) {
        effect(channel, row, Effect::TonePortamento, std::uint8_t(speed));
        event(channel, row, std::uint8_t(code),
              volume == kKeepVolume ? volume : std::uint8_t(mixVolume(volume, level_[std::size_t(row)])));
        for (int r = row + 1; r < std::min(kRows, row + rows); ++r) effect(channel, r, Effect::TonePortamento, 0);
    }
    Pattern done() {
        for (Stream& s : pattern_.channels)
            std::stable_sort(s.begin(), s.end(), [](const Event& a, const Event& b) { return a.row < b.row; });
        return pattern_;
    }

private:
    Pattern pattern_;
    std::array<double, kRows> level_ = filled(1.0);
    static constexpr std::array<double, kRows> filled(double v) {
        std::array<double, kRows> a{};
        for (double& x : a) x = v;
        return a;
    }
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
    int volume = 63;
    std::uint8_t vibrato = 0x52;  // speed 5, depth 2
    int vibratoFrom = 2;  // rows into a note before the vibrato sets in
    int sagFrom = 5;  // rows into a long note before it starts to fall away
    std::uint8_t sag = 0xFF;  // its volume step a tick
    std::uint8_t fade = 0xFC;  // volume step a tick over a rest
    int glideSpeed = 10;
};

// The tune on the lead channel from `row`: struck notes with vibrato once
// they are held, long ones falling away a little, rests fading out what was
// sounding.
int melody(Writer& w, int row, std::string_view line, const LeadStyle& style) {
    bool sounding = false;
    for (const Item& item : parseLine(line)) {
        const bool glide = item.name[0] == '~';
        if (item.name == "-") {
            if (sounding)
                for (int r = row; r < row + item.rows; ++r) w.effect(kLead, r, Effect::VibratoVolumeSlide, style.fade);
            sounding = false;
            row += item.rows;
            continue;
        }
        int from = style.vibratoFrom;
        if (glide) {
            from = std::min(item.rows, 3);
            w.glide(kLead, row, note(item.name.substr(1)), style.glideSpeed, from);
        } else {
            w.note(kLead, row, kLeadInstrument, note(item.name), style.volume);
        }
        for (int r = from; r < item.rows; ++r) {
            if (r == from || r < style.sagFrom)
                w.effect(kLead, row + r, Effect::Vibrato, style.vibrato);
            else
                w.effect(kLead, row + r, Effect::VibratoVolumeSlide, style.sag);
        }
        sounding = true;
        row += item.rows;
    }
    return row;
}

// The chords: the bass's root, the pad that holds the chord (the minor or
// the major pad, at the chord's root) and the pluck's three tones.
struct Chord {
    const char* name;
    const char* bassRoot;
    Instrument pad;
    const char* padRoot;
    const char* tones[3];
};
constexpr Chord kChordsTable[] = {
    // clang-format off
    {"Am", "a2", kMinorPadInstrument, "a3", {"e4", "a4", "c5"}},
    {"F",  "f2", kMajorPadInstrument, "f3", {"f4", "a4", "c5"}},
    {"C",  "c3", kMajorPadInstrument, "c4", {"e4", "g4", "c5"}},
    {"G",  "g2", kMajorPadInstrument, "g3", {"d4", "g4", "b4"}},
    {"Dm", "d2", kMinorPadInstrument, "d4", {"d4", "f4", "a4"}},
    {"E",  "e2", kMajorPadInstrument, "e3", {"e4", "g#4", "b4"}},
    {"Em", "e2", kMinorPadInstrument, "e3", {"e4", "g4", "b4"}},
    // clang-format on
};
const Chord& chord(std::string_view name) {
    for (const Chord& c : kChordsTable)
        if (name == c.name) return c;
    throw std::runtime_error("unknown chord");
}

// A held chord on the pad; from its sustain unless `swell`.
void padChord(Writer& w, int channel, int row, const Chord& c, int volume, bool swell = false) {
    w.note(channel, row, c.pad, note(c.padRoot), volume, swell ? 0 : kPadSustainOffset);
}

// Broken chords for a bar on the pluck, a note every `step` rows: low,
// high, middle, high, each note off the beat a little softer.
void brokenChords(Writer& w, int row, const Chord& c, int volume, int step = 2) {
    static constexpr int kOrder[4] = {0, 2, 1, 2};
    for (int i = 0; i < 16 / step; ++i) {
        const int r = row + step * i;
        const bool onBeat = (step * i) % 4 == 0;
        w.note(kChords, r, kPluckInstrument, note(c.tones[kOrder[i % 4]]), onBeat ? volume : volume - 6);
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
    case 'K': h = {kKick, kKick.note, 52}; return true;
    case 'S': h = {kSnare, kSnare.note, 62}; return true;
    case 's': h = {kSnare, kSnare.note, 34}; return true;
    case 'H': h = {kClosedHat, kClosedHat.note, 46}; return true;
    case 'h': h = {kClosedHat, kClosedHat.note, 28}; return true;
    case 'O': h = {kOpenHat, kOpenHat.note, 46}; return true;
    case 'C': h = {kCrash, kCrash.note, 56}; return true;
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
            w.note(kDrums, p.row, kKitInstrument, p.hit.note, p.hit.volume, p.hit.hit.offset);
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

// Record 0: A minor swelling in, the pluck twinkling over it, the bass
// entering, then F; a first phrase of the tune over F. The pans are set
// here, before anything is heard: on the voice each channel starts on, then
// on the other voice of its pair, which a note at volume 0 (far below
// hearing) has brought up; the pad's pair gets its second pan while its
// chord is still swelling up from silence.
Pattern opening0() {
    Writer w;
    w.effect(kBass, 0, Effect::Speed, 9);
    const int silentInstrument[kChannels] = {kBassInstrument, -1, kPluckInstrument, kLeadInstrument};
    for (int c = 0; c < kChannels; ++c) {
        w.effect(c, 0, Effect::SetPan, panParameter(kPan[c]));
        if (silentInstrument[c] >= 0) w.note(c, 0, silentInstrument[c], 60, 0);
        w.effect(c, 1, Effect::SetPan, panParameter(kPan[c]));
    }
    padChord(w, kPadChannel, 0, chord("Am"), 46, true);
    padChord(w, kPadChannel, 32, chord("F"), 48);
    w.note(kBass, 16, kBassInstrument, bassNote("a2"), 42);
    w.note(kBass, 32, kBassInstrument, bassNote("f2"), 46);
    static constexpr const char* kTwinkle[] = {"e5", "a5", "c6", "a5", "e5", "c6", "b5", "c6"};
    for (int i = 0; i < 12; ++i) {
        const int row = 8 + 2 * i;
        w.note(kChords, row, kPluckInstrument, note(kTwinkle[i % 8]), 32 + i);
    }
    brokenChords(w, 32, chord("F"), 42);
    brokenChords(w, 48, chord("F"), 44);
    LeadStyle soft;
    soft.volume = 44;
    soft.sagFrom = kRows;
    melody(w, 44, "e5:8 d5:4 c5:4 a4:4", soft);
    return w.done();
}

// The hook, which the theme opens with (records 3, 4, 9 and 10) and the
// opening first tells at its slower pace (record 1).
constexpr const char* kHookChords[4] = {"Am", "F", "C", "G"};
constexpr const char* kHook =
    "a4:3 c5:3 e5:2 d5:2 c5:2 e5:4 f5:3 e5:3 c5:2 a4:4 c5:4 "
    "e5:3 g5:3 e5:2 d5:2 c5:2 d5:4 b4:6 d5:2 g4:6 -:2";

// Record 1: the hook, slowly, over its chords; the title appears at row 14.
Pattern opening1() {
    Writer w;
    w.effect(kBass, 0, Effect::Speed, 9);
    LeadStyle lead;
    lead.volume = 50;
    lead.vibratoFrom = 3;
    lead.sagFrom = kRows;  // at this pace a sag would fade the long notes away
    melody(w, 0, kHook, lead);
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = chord(kHookChords[bar]);
        const int row = 16 * bar;
        w.note(kBass, row, kBassInstrument, bassNote(c.bassRoot), 48);
        w.note(kBass, row + 10, kBassInstrument, bassNote(c.bassRoot) + 7, 42);
        padChord(w, kPadChannel, row, c, 48);
        brokenChords(w, row, c, 44);
    }
    return w.done();
}

// Record 2: the credits. The melody over C and F at the opening's pace while
// the page's header comes up (rows 0 to 8, 1.1 s), a quickening run over G
// with rising toms, a row for each credit line (rows 9 to 12, 0.3 s apart),
// then a held E chord swelling in under the lead (rows 13 and 14, 2.6 s:
// the full page stands), the riser, and a fill of toms as the page fades
// (rows 15 to 19); the break after row 19 starts the theme.
Pattern opening2() {
    Writer w;
    const int speeds[][2] = {{0, 6}, {7, 6}, {8, 7}, {9, 15}, {13, 60}, {14, 70}, {15, 9}};
    for (const auto& s : speeds) w.effect(kBass, s[0], Effect::Speed, std::uint8_t(s[1]));
    w.effect(kBass, 19, Effect::PatternBreak, 0);

    LeadStyle lead;
    lead.volume = 56;
    melody(w, 0, "e5:7 d5:1 c5:1 b4:1 c5:1 d5:1 f5:1", lead);
    lead.vibratoFrom = 1;
    lead.sagFrom = 2;  // a row here is more than a second: the held note falls away once the riser starts
    lead.sag = 0xF1;
    melody(w, 13, "e5:6", lead);

    w.note(kBass, 0, kBassInstrument, bassNote("c3"), 50);
    padChord(w, kPadChannel, 0, chord("C"), 50);
    w.note(kBass, 5, kBassInstrument, bassNote("f2"), 52);
    padChord(w, kPadChannel, 5, chord("F"), 50);
    w.note(kChords, 0, kPluckInstrument, note("g4"), 46);
    w.note(kChords, 2, kPluckInstrument, note("c5"), 42);
    w.note(kChords, 4, kPluckInstrument, note("e5"), 42);
    w.note(kChords, 5, kPluckInstrument, note("a4"), 46);
    const char* run[] = {"g2", "a2", "b2", "c3", "d3"};
    for (int i = 0; i < 5; ++i) {
        w.note(kBass, 8 + i, kBassInstrument, bassNote(run[i]), 50 + 2 * i);
        w.note(kChords, 8 + i, kPluckInstrument, note(run[i]) + 24, 42 + 2 * i);
    }
    w.note(kBass, 13, kBassInstrument, bassNote("e2"), 58);
    padChord(w, kChords, 13, chord("E"), 52, true);

    // Toms climbing through the quickening, the riser on the drum channel
    // under the held chord, and a fill down the toms into the theme.
    const int toms[] = {57, 59, 60, 62, 64};
    for (int i = 0; i < 5; ++i) w.note(kDrums, 8 + i, kKitInstrument, toms[i], 34 + 4 * i, kTom.offset);
    w.note(kDrums, 14, kKitInstrument, kRiser.note, 52, kRiser.offset);
    const int fill[] = {67, 64, 60, 57};
    for (int i = 0; i < 4; ++i) w.note(kDrums, 16 + i, kKitInstrument, fill[i], 44 + 4 * i, kTom.offset);
    return w.done();
}

// ---- The theme ---------------------------------------------------------

constexpr const char* kGroove = "K.HhS.HhK.KhS.HO";
constexpr const char* kGroove2 = "K.HhS.HKK.HhS.Hh";
constexpr const char* kGrooveIn = "C.HhS.HhK.KhS.HO";  // the first bar of a pattern

struct ThemePart {
    const char* chords[4];
    const char* lead;  // 64 rows
    const char* drums[4];  // a bar each
    const char* bass = "R..RO.R.R..RO.F.";
    int chordStep = 1;  // rows between the pluck's notes
    int quietBars = 0;  // the first bars without the bass's figure, the pluck softer
    std::array<double, 4> levels{1, 1, 1, 1};  // of each bar, as a gain
};

Pattern theme(const ThemePart& part) {
    Writer w;
    w.effect(kBass, 0, Effect::Speed, 5);
    for (int bar = 0; bar < 4; ++bar) w.level(bar, bar, part.levels[bar]);
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = chord(part.chords[bar]);
        const bool quiet = bar < part.quietBars;
        bassBar(w, 16 * bar, c, quiet ? "R" : part.bass, quiet ? 40 : 60);
        brokenChords(w, 16 * bar, c, quiet ? 44 : 60, part.chordStep);
    }
    melody(w, 0, part.lead, LeadStyle{});
    DrumTrack d;
    for (int bar = 0; bar < 4; ++bar) d.bar(16 * bar, part.drums[bar]);
    d.write(w, kMainRowSeconds);
    return w.done();
}

// The hook (records 3, 4, 9, 10).
Pattern themeA() {
    return theme({{kHookChords[0], kHookChords[1], kHookChords[2], kHookChords[3]},
                  kHook,
                  {kGrooveIn, kGroove2, kGroove, "K.HhS.HKK.S.SsSS"},
                  ThemePart{}.bass,
                  1,
                  0,
                  {0.8, 0.8, 0.85, 0.9}});
}

// Its answer, ending on the dominant (records 5, 11).
Pattern themeB() {
    return theme({{"Dm", "Am", "F", "E"},
                  "f5:4 e5:2 d5:2 a4:4 d5:4 c5:4 b4:2 a4:2 e4:4 a4:4 "
                  "a4:3 c5:3 f5:2 e5:2 f5:2 g5:4 e5:6 d5:2 b4:4 g#4:4",
                  {kGroove, kGroove2, kGroove, "K.HhS.HKK.HKS.SS"},
                  ThemePart{}.bass,
                  1,
                  0,
                  {0.75, 0.75, 0.8, 0.85}});
}

// Long gliding notes over broken chords in eighths (records 6, 12).
Pattern themeC() {
    return theme({{"F", "G", "Em", "Am"},
                  "a4:6 c5:2 ~f5:8 g5:6 f5:2 ~d5:8 e5:6 d5:2 b4:8 c5:4 b4:4 a4:6 -:2",
                  {"................", "h...h...h...h.hh", kGrooveIn, "K.HhS.HKK.S.4321"},
                  "R...O...R..RO.F.",
                  2,
                  2,
                  {0.4, 0.5, 0.65, 0.8}});
}

// Climbing broken lines (records 7, 13).
Pattern themeD() {
    return theme({{"Dm", "Em", "F", "G"},
                  "d5:2 f5:2 a4:2 d5:2 f5:2 a4:2 d5:2 f5:2 e5:2 g5:2 b4:2 e5:2 g5:2 b4:2 e5:2 g5:2 "
                  "f5:2 a4:2 c5:2 f5:2 a4:2 c5:2 f5:2 e5:2 ~g5:8 ~d5:4 b4:4",
                  {kGroove, kGroove2, kGroove, "K.HhS.HKS.SSSSSS"},
                  "R.RO.RR.R.RO.RF.",
                  1,
                  0,
                  {1, 1, 1, 1}});
}

// The breakdown (record 8): held chords on the pad, the lead channel
// shimmering through each chord as an arpeggio, hats and a sparse kick, and
// the tune coming back in its second half.
Pattern themeE() {
    Writer w;
    w.effect(kBass, 0, Effect::Speed, 5);
    const char* chords[4] = {"F", "G", "Am", "E"};
    const std::uint8_t arpeggio[4] = {0x47, 0x47, 0x37, 0x47};  // major, major, minor, major
    w.level(0, 1, 0.4);
    w.level(2, 3, 0.65);
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = chord(chords[bar]);
        const int row = 16 * bar;
        if (bar >= 2) {  // the bass comes back for the tune
            w.note(kBass, row, kBassInstrument, bassNote(c.bassRoot), 52);
            w.note(kBass, row + 10, kBassInstrument, bassNote(c.bassRoot) + 12, 40);
        }
        padChord(w, kChords, row, c, 48, bar == 0);
        if (bar < 2) {
            w.note(kLead, row, kLeadInstrument, note(c.padRoot) + 12, 30);
            for (int r = row; r < row + 16; ++r) w.effect(kLead, r, Effect::Arpeggio, arpeggio[bar]);
        }
    }
    for (int r = 28; r < 32; ++r) w.effect(kLead, r, Effect::VolumeSlide, 0xFF);
    melody(w, 32, "e5:8 d5:4 c5:4 b4:12 -:4", LeadStyle{});
    DrumTrack d;
    d.bar(0, "........h...h.h.");
    d.bar(16, "K...h...h.h.h.hh");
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
                   {kGrooveIn, kGroove2, kGroove, "K.S.S.SSS.SSSS11"}};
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
