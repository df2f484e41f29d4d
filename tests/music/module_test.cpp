/*
 * Runs music::fixUpModule over small songs and checks the memory it leaves behind. Each test has
 * writeSong lay a song out in the emulated machine at kModuleParagraph, then lets the fix-up
 * rewrite that block in place: segments stored relative to the module become real ones, and
 * delta-coded samples become plain bytes. The returned Layout holds offsets from the block's base,
 * from which the tests work out where to look. The third argument, pictureA, goes in as 0 when
 * nothing is placed yet and comes back as a paragraph number.
 */
#include <gtest/gtest.h>

#include "music/module.h"
#include "music/song_fixture.h"

namespace {

using namespace musictest;
using music::InstrumentRecord;
using music::ModuleHeader;
using music::PatternRecord;

// Gives a linear machine address, not a far pointer. The index is not checked against the song's
// instrument count.
std::uint32_t instrumentRecord(const Layout& l, unsigned i) {
    return l.base + l.instruments + i * InstrumentRecord::kBytes;
}

// Addresses here are linear, so a read does not wrap at 64 KB as an offset within a segment would.
std::vector<std::uint8_t> bytesAt(pc::Machine& m, std::uint32_t at, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = *m.at(at + static_cast<std::uint32_t>(i));
    return v;
}

TEST(FixUpModule, RelocatesEveryReferenceAndLeavesAbsentOnesAbsent) {
    Rig rig;
    pc::Machine& m = rig.machine;
    Song song;
    song.instruments = {Instrument{{1, 2, 3}}};
    song.streams = {{note(0, 60)}, {note(1, 62)}};
    // An index of -1 gives the channel no stream, which is stored as a zero dword. Both records
    // name stream 1, so two separate references must end up at the same place.
    song.records = {Record(64, {0, -1, 1}), Record(64, {1})};
    song.tracks = {0, -1, 1};
    const Layout l = writeSong(m, kModuleParagraph, song);
    const std::uint32_t b = l.base;
    // Read before the fix-up, which overwrites it. Segment and offset are compared apart further
    // down, because equal linear addresses would not show that the offset was left alone.
    const pc::FarPtr storedSample = music::readModuleRef(m, instrumentRecord(l, 0) + InstrumentRecord::kSample);
    std::uint16_t pictureA = 0;
    music::fixUpModule(m, kModuleParagraph, pictureA);

    // The header's references were stored with paragraph 0: they now point into the block.
    EXPECT_EQ(music::readModuleRef(m, b + ModuleHeader::kInstruments).linear(), b + l.instruments);
    EXPECT_EQ(music::readModuleRef(m, b + ModuleHeader::kPatterns).linear(), b + l.records);
    EXPECT_EQ(music::readModuleRef(m, b + ModuleHeader::kTrackTable).linear(), b + l.tracks);
    const pc::FarPtr sample = music::readModuleRef(m, instrumentRecord(l, 0) + InstrumentRecord::kSample);
    EXPECT_EQ(sample.segment, storedSample.segment + kModuleParagraph);
    EXPECT_EQ(sample.offset, storedSample.offset);

    const std::uint32_t r0 = b + l.records;
    const std::uint32_t r1 = r0 + PatternRecord::kBytes;
    EXPECT_EQ(music::readModuleRef(m, r0 + PatternRecord::kStreams).linear(), b + l.streams[0]);
    // References are 4 bytes each, so +4 is channel 1 and +8 is channel 2. Adding the paragraph to
    // a zero reference would make it look like a stream at the start of the module.
    EXPECT_EQ(m.readDword(r0 + PatternRecord::kStreams + 4), 0u) << "absent stays absent";
    EXPECT_EQ(music::readModuleRef(m, r0 + PatternRecord::kStreams + 8).linear(), b + l.streams[1]);
    EXPECT_EQ(music::readModuleRef(m, r1 + PatternRecord::kStreams).linear(), b + l.streams[1]);
    // Record 1 names channel 0 alone, so its slots 1 to 15 have to stay zero.
    for (unsigned c = 1; c < 16; ++c) EXPECT_EQ(m.readDword(r1 + PatternRecord::kStreams + 4 * c), 0u) << c;

    EXPECT_EQ(music::readModuleRef(m, b + l.tracks).linear(), b + l.streams[0]);
    EXPECT_EQ(m.readDword(b + l.tracks + 4), 0u);
    EXPECT_EQ(music::readModuleRef(m, b + l.tracks + 8).linear(), b + l.streams[1]);
}

TEST(FixUpModule, EmptyInstrumentIsRelocatedButNotDecodedAndPlacesNothing) {
    Rig rig;
    pc::Machine& m = rig.machine;
    Song song;
    // The last value puts the empty instrument's sample reference at 0x400 from the base, where
    // the test can plant bytes of its own.
    song.instruments = {Instrument{{}, kRate0, 0, 0, 0x400}, Instrument{{128, 140, 150}}};
    const Layout l = writeSong(m, kModuleParagraph, song);
    // A stored byte s adds s - 128 to the byte before it, modulo 256, starting from 128. Decoding
    // these four would give 7, 79, 210, 181.
    const std::vector<std::uint8_t> garbage{7, 200, 3, 99};  // would change if decoded
    for (std::size_t i = 0; i < garbage.size(); ++i) *m.at(l.base + 0x400 + static_cast<std::uint32_t>(i)) = garbage[i];

    std::uint16_t pictureA = 0;
    music::fixUpModule(m, kModuleParagraph, pictureA);
    EXPECT_EQ(music::readModuleRef(m, instrumentRecord(l, 0) + InstrumentRecord::kSample).linear(), l.base + 0x400);
    EXPECT_EQ(bytesAt(m, l.base + 0x400, garbage.size()), garbage);
    // The shift turns a byte offset into 16-byte paragraphs. The empty instrument comes first in
    // the table and must not claim the place.
    EXPECT_EQ(pictureA, kModuleParagraph + (l.samples[1] >> 4)) << "the second instrument's sample holds PictureA";
    EXPECT_EQ(bytesAt(m, l.base + l.samples[1], 3), (std::vector<std::uint8_t>{128, 140, 150}));
}

TEST(FixUpModule, DecodesDeltasInPlace) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> plain;
    };
    std::vector<std::uint8_t> silence(1000, 128);
    std::vector<std::uint8_t> wave;
    // For example, i = 6 gives 223 and i = 7 gives 2: the step of -221 wraps to +35 and is stored
    // as 163.
    for (int i = 0; i < 600; ++i)
        wave.push_back(static_cast<std::uint8_t>((i * 37) ^ (i >> 2)));  // big jumps, wrapping deltas
    const Case cases[] = {{"silence", silence}, {"wave", wave}, {"one byte", {0}}};
    for (const Case& c : cases) {
        Rig rig;
        pc::Machine& m = rig.machine;
        Song song;
        song.instruments = {Instrument{c.plain}};
        const Layout l = writeSong(m, kModuleParagraph, song);
        if (c.plain == silence) {
            // silence is stored as all-128 deltas
            EXPECT_EQ(bytesAt(m, l.base + l.samples[0], silence.size()), silence) << c.name;
        }
        std::uint16_t pictureA = 0;
        music::fixUpModule(m, kModuleParagraph, pictureA);
        EXPECT_EQ(bytesAt(m, l.base + l.samples[0], c.plain.size()), c.plain) << c.name;
        // Catches a decoder that runs one byte too far: after the single byte 0, a stored 0 would
        // decode to 0 + 0 - 128, which is 128 modulo 256.
        EXPECT_EQ(*m.at(l.base + l.samples[0] + static_cast<std::uint32_t>(c.plain.size())), 0)
            << c.name << ": one past the end";
    }
}

TEST(FixUpModule, SampleStaysInsideTheWindowOfItsParagraph) {
    Rig rig;
    pc::Machine& m = rig.machine;
    Song song;
    song.instruments = {Instrument{std::vector<std::uint8_t>(16, 128)}};
    const Layout l = writeSong(m, kModuleParagraph, song);
    // Move the sample to offset FFF8h of a paragraph inside the block: 8 bytes
    // before the window's end, 8 wrapped to its start.
    const std::uint16_t relativeParagraph = 0x0100;
    // The linear start of the 64 KB window as it will be after the fix-up, with the module's
    // paragraph already added.
    const std::uint32_t window =
        pc::FarPtr{0, static_cast<std::uint16_t>(kModuleParagraph + relativeParagraph)}.linear();
    const std::uint32_t record = instrumentRecord(l, 0);
    // Offset word first, segment word second. The segment is written relative to the module, since
    // the fix-up adds kModuleParagraph to it.
    m.writeWord(record + InstrumentRecord::kSample, 0xFFF8);
    m.writeWord(record + InstrumentRecord::kSample + 2, relativeParagraph);
    for (std::uint32_t i = 0; i < 8; ++i) {
        *m.at(window + 0xFFF8 + i) = 129;  // +1 each
        *m.at(window + i) = 129;
        *m.at(window + 0x10000 + i) = 129;  // the next window: must stay as it is
    }
    std::uint16_t pictureA = 0;
    music::fixUpModule(m, kModuleParagraph, pictureA);
    // Decoding starts from 128 and each stored 129 adds 1. The running value carries over the
    // wrap, so offset 0 continues with 137.
    EXPECT_EQ(bytesAt(m, window + 0xFFF8, 8), (std::vector<std::uint8_t>{129, 130, 131, 132, 133, 134, 135, 136}));
    EXPECT_EQ(bytesAt(m, window, 8), (std::vector<std::uint8_t>{137, 138, 139, 140, 141, 142, 143, 144}));
    EXPECT_EQ(bytesAt(m, window + 0x10000, 8), std::vector<std::uint8_t>(8, 129));
}

TEST(FixUpModule, FirstNonEmptyInstrumentInRecordOrderPlacesPictureA) {
    Song song;
    song.instruments = {
        // clang-format off
        Instrument{},
        Instrument{std::vector<std::uint8_t>(64, 100), kRate0, 0, 0, 0x3000},
        Instrument{std::vector<std::uint8_t>(64, 100), kRate0, 0, 0, 0x1000},  // lies lower, comes later
        // clang-format on
    };
    {
        Rig rig;
        writeSong(rig.machine, kModuleParagraph, song);
        std::uint16_t pictureA = 0;
        music::fixUpModule(rig.machine, kModuleParagraph, pictureA);
        // 0x3000 bytes are 0x300 paragraphs. The instrument at 0x1000 would give 0x100 if the
        // lowest address decided.
        EXPECT_EQ(pictureA, kModuleParagraph + 0x300);
    }
    {
        Rig rig;
        writeSong(rig.machine, kModuleParagraph, song);
        // A nonzero value counts as placed, so the fix-up must leave it as it is.
        std::uint16_t pictureA = 0x3A00;  // already placed
        music::fixUpModule(rig.machine, kModuleParagraph, pictureA);
        EXPECT_EQ(pictureA, 0x3A00);
        EXPECT_EQ(*rig.machine.at(pc::FarPtr{0, kModuleParagraph}.linear() + 0x3000), 100) << "still decoded";
    }
}

}  // namespace
