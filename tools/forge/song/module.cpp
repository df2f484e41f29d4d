// Module: the show's song, laid out as the player's block of 172,016 bytes.
//
//   header (76 bytes) | 31 instrument records of 65 bytes | track table
//   (9 references) | 15 pattern records of 66 bytes | event streams of the
//   nine distinct patterns | the six samples, back to back from a
//   paragraph boundary, delta-coded | zeros up to the block's end.
//
// References are (offset, paragraph) counted from the block's first byte.
// The header's point into the first 64 KB with paragraph 0; streams and
// samples are referenced by their paragraph (a stream reference with
// paragraph 0 would be an absent stream), each sample with offset 0 since
// every sample is a whole number of paragraphs long, so no sample crosses
// the 64 KB window of its reference. Pattern records that repeat a pattern
// share its streams.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "assets/layout.h"
#include "song/song.h"

namespace forge::song {
namespace {

using H = music::ModuleHeader;
using I = music::InstrumentRecord;
using P = music::PatternRecord;
using E = music::EventStream;
using music::ModuleRef;
constexpr std::size_t kTrackEntries = 9;
constexpr int kLowestNote = 48, kHighestNote = 84;

// The effects this song uses, every one of them and no other; the player
// knows more, the show's song keeps to these.
constexpr Effect kUsedEffects[] = {
    Effect::SetInstrument,  Effect::Speed,        Effect::VolumeSlide,  Effect::SetVolume,
    Effect::TonePortamento, Effect::Arpeggio,     Effect::Vibrato,      Effect::VibratoVolumeSlide,
    Effect::PatternBreak,   Effect::PositionJump, Effect::SampleOffset, Effect::SetPan};

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error("Module: " + why); }

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
// A header reference to block offset `at`, with paragraph 0 (the first 64 KB).
void putNearRef(Bytes& b, std::size_t where, std::size_t at) {
    if (at > 0xFFFF) fail("a near reference beyond 64 KB");
    put16(b, where + ModuleRef::kOffset, std::uint32_t(at));
    put16(b, where + ModuleRef::kParagraph, 0);
}
// A reference by paragraph, as streams need: their paragraph 0 would mean "absent".
void putParagraphRef(Bytes& b, std::size_t where, std::size_t at) {
    if (at < 16) fail("a stream or sample in the block's first paragraph");
    put16(b, where + ModuleRef::kOffset, std::uint32_t(at % 16));
    put16(b, where + ModuleRef::kParagraph, std::uint32_t(at / 16));
}

void checkStream(const Stream& s, int pattern, int channel) {
    int lastRow = 0;
    for (const Event& e : s) {
        const std::string where = "pattern " + std::to_string(pattern) + " channel " + std::to_string(channel) +
                                  " row " + std::to_string(e.row);
        if (e.row >= kRows || e.row < lastRow) fail(where + ": rows out of order or past the pattern");
        lastRow = e.row;
        if (e.code < music::EventStream::kFirstEffect) {
            if (e.code < kLowestNote || e.code > kHighestNote)
                fail(where + ": note outside " + std::to_string(kLowestNote) + ".." + std::to_string(kHighestNote));
            if (e.param > 64 && e.param != kKeepVolume) fail(where + ": note volume above 64");
        } else {
            const auto n = Effect(e.code - music::EventStream::kFirstEffect);
            if (std::find(std::begin(kUsedEffects), std::end(kUsedEffects), n) == std::end(kUsedEffects))
                fail(where + ": effect " + std::to_string(int(n)) + " is not one the song uses");
            if (n == Effect::SetVolume && e.param > 64) fail(where + ": volume above 64");
            if (n == Effect::SetInstrument && e.param >= kInstruments) fail(where + ": no such instrument");
        }
    }
}

}  // namespace

Bytes buildModule(const Score& score, const std::vector<Sample>& samples) {
    Bytes b(music::kModuleBytes, 0);
    if (score.patterns.empty()) fail("no patterns");
    for (int p = 0; p < int(score.patterns.size()); ++p)
        for (int c = 0; c < kChannels; ++c) checkStream(score.patterns[p].channels[c], p, c);
    for (Effect e : kUsedEffects) {
        bool used = false;
        for (const Pattern& p : score.patterns)
            for (const Stream& s : p.channels)
                for (const Event& ev : s) used = used || ev.code == music::effectCode(e);
        if (!used) fail("effect " + std::to_string(int(e)) + " is never used");
    }

    // Header.
    b[H::kPreamble] = 1;
    b[H::kChannelCount] = kChannels;
    const std::uint8_t order[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    std::copy(std::begin(order), std::end(order), b.begin() + H::kChannelOrder);
    b[H::kInstrumentCount] = kInstrumentRecords;
    const std::size_t instruments = H::kBytes;
    const std::size_t trackTable = instruments + kInstrumentRecords * I::kBytes;
    const std::size_t records = trackTable + kTrackEntries * ModuleRef::kBytes;
    putNearRef(b, H::kInstruments, instruments);
    b[H::kSongLength] = kRecords;
    putNearRef(b, H::kPatterns, records);
    put16(b, H::kTrackCount, kTrackEntries);
    putNearRef(b, H::kTrackTable, trackTable);
    b[H::kInitialTempo] = 125;
    b[H::kInitialSpeed] = 6;

    // Streams, one set per distinct pattern.
    std::size_t at = records + kRecords * P::kBytes;
    std::vector<std::array<std::size_t, kChannels>> streamAt(score.patterns.size());
    for (std::size_t p = 0; p < score.patterns.size(); ++p) {
        for (int c = 0; c < kChannels; ++c) {
            const Stream& s = score.patterns[p].channels[c];
            streamAt[p][c] = 0;
            if (s.empty()) continue;
            if (at + E::kLeadIn + E::kEventBytes * (s.size() + 1) > b.size()) fail("streams do not fit");
            streamAt[p][c] = at;
            at += E::kLeadIn;  // 0 0 0
            for (const Event& e : s) {
                b[at + E::kRow] = e.row;
                b[at + E::kCode] = e.code;
                b[at + E::kParameter] = e.param;
                at += E::kEventBytes;
            }
            for (int k = 0; k < E::kEventBytes; ++k) b[at++] = E::kEndMark;
        }
    }

    // Pattern records in play order, and the track table: record 0's streams.
    for (int r = 0; r < kRecords; ++r) {
        const int p = score.order[r];
        if (p < 0 || p >= int(score.patterns.size())) fail("a record names no pattern");
        const std::size_t rec = records + r * P::kBytes;
        put16(b, rec + P::kRows, kRows);
        for (int c = 0; c < kChannels; ++c)
            if (streamAt[p][c] != 0) putParagraphRef(b, rec + P::kStreams + ModuleRef::kBytes * c, streamAt[p][c]);
    }
    for (int c = 0; c < kChannels; ++c)
        if (streamAt[score.order[0]][c] != 0)
            putParagraphRef(b, trackTable + ModuleRef::kBytes * c, streamAt[score.order[0]][c]);

    // Samples, back to back from the next paragraph.
    at = (at + 15) & ~std::size_t(15);
    const std::size_t firstSample = at;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        const std::string name = "sample " + std::to_string(i);
        if (s.data.empty() || s.data.size() >= 65536) fail(name + ": length must be 1..65535");
        if (s.data.size() % 16 != 0) fail(name + ": not a whole number of paragraphs");
        if (s.loopEnd != 0 && (s.loopStart >= s.loopEnd || s.loopEnd >= s.data.size()))
            fail(name + ": loop outside the sample");
        if (at + s.data.size() > b.size()) fail("samples do not fit in the block");
        const std::size_t rec = instruments + i * I::kBytes;
        b[rec + I::kVoiceMode] = I::kPlayOnce;  // the upload sets looping from the loop end
        const std::string label = s.name + ".pat";
        std::copy_n(label.begin(), std::min<std::size_t>(label.size(), I::kNameBytes - 1), b.begin() + rec + I::kName);
        putParagraphRef(b, rec + I::kSample, at);
        put32(b, rec + I::kLength, std::uint32_t(s.data.size()));
        put16(b, rec + I::kRate, kSampleRateHz);
        put32(b, rec + I::kLoopStart, s.loopStart);
        put32(b, rec + I::kLoopEnd, s.loopEnd);
        std::uint8_t previous = 128;
        for (std::uint8_t v : s.data) {
            b[at++] = std::uint8_t(v - previous + 128);
            previous = v;
        }
    }
    if (at - firstSample < 2 * assets::kPictureBytes) fail("samples too short to hold both pictures");
    return b;
}

namespace {

// The show waits on the row counter, so the song must keep these moments:
// record 1, record 2 (the credits' header), the first and the last credit
// line, the credits' fade (2.6 s after the last line, so the full page
// stands that long), and the theme's first row.
struct Moment {
    int position;
    double seconds;
};
constexpr Moment kMoments[] = {{1, 0.30},    {65, 11.82},  {129, 23.34}, {138, 24.44},
                               {142, 25.64}, {144, 28.24}, {149, 29.14}};

Bytes makeModule() {
    Bytes block = buildModule(composeScore(), instrumentSamples());
    std::vector<int> positions;
    for (const Moment& m : kMoments) positions.push_back(m.position);
    const std::vector<double> times = secondsToPositions(block, positions);
    for (std::size_t i = 0; i < std::size(kMoments); ++i) {
        const Moment& m = kMoments[i];
        const double at = times[i];
        if (at < m.seconds - 1e-6 || at > m.seconds + 1e-6)
            fail("row " + std::to_string(m.position) + " comes at " + std::to_string(at) + " s, not " +
                 std::to_string(m.seconds) + " s");
    }
    return block;
}

// The review sheet: the song as a piano roll (one column per row, records
// side by side, notes coloured by channel; grey bars mark the records), and
// below it the left and right levels of a rendering of the first 110 s.
Image previewModule(const Bytes& block) {
    constexpr int kRollHeight = (kHighestNote - kLowestNote + 1) * 4, kLevelHeight = 120;
    constexpr int kWidth = kRecords * kRows;
    Image image(kWidth, kRollHeight + 8 + 2 * kLevelHeight, 1);
    const std::uint8_t colours[kChannels][3] = {{240, 120, 60}, {120, 220, 120}, {90, 160, 255}, {230, 210, 90}};
    auto word = [&](std::size_t at) { return std::size_t(block[at] | block[at + 1] << 8); };
    const std::size_t records = word(H::kPatterns + ModuleRef::kOffset);
    for (int r = 0; r < kRecords; ++r) {
        for (int y = 0; y < kRollHeight; ++y) image.set(r * kRows, y, 70, 70, 70);
        const std::size_t rec = records + r * P::kBytes;
        for (int c = 0; c < kChannels; ++c) {
            const std::size_t ref = rec + P::kStreams + ModuleRef::kBytes * c;
            const std::size_t paragraph = word(ref + ModuleRef::kParagraph);
            if (paragraph == 0) continue;
            std::size_t s = paragraph * 16 + word(ref + ModuleRef::kOffset);
            for (s += E::kLeadIn; block[s] != E::kEndMark; s += E::kEventBytes) {
                const int row = block[s + E::kRow], code = block[s + E::kCode];
                if (code < kLowestNote || code > kHighestNote) continue;
                const int y = (kHighestNote - code) * 4;
                for (int dy = 0; dy < 3; ++dy)
                    image.set(r * kRows + row, y + dy, colours[c][0], colours[c][1], colours[c][2]);
            }
        }
    }
    const std::vector<std::int16_t> song = renderModule(block, 110.0);
    const std::size_t frames = song.size() / 2, perColumn = std::max<std::size_t>(1, frames / kWidth);
    for (int x = 0; x < kWidth; ++x) {
        for (int side = 0; side < 2; ++side) {
            int peak = 0;
            for (std::size_t f = x * perColumn; f < std::min(frames, (x + 1) * perColumn); ++f)
                peak = std::max(peak, std::abs(int(song[2 * f + side])));
            const int h = peak * kLevelHeight / 32768, top = kRollHeight + 8 + side * kLevelHeight;
            for (int y = 0; y < h; ++y) image.set(x, top + kLevelHeight - 1 - y, peak > 32000 ? 255 : 160, 160, 160);
        }
    }
    return image;
}

const Registration registration{"Module", makeModule, previewModule};

}  // namespace
}  // namespace forge::song
