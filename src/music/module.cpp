/*
 * Makes a song block usable where it lies in memory: its block-relative paragraphs become absolute
 * and its delta-coded samples become plain ones. The header's references are relocated first,
 * because the instrument records, pattern records and track table are then reached through them.
 * Both the additions and the decoding change the block in place, so a second run would spoil it.
 */
#include "music/module.h"

#include <algorithm>

namespace music {
namespace {

// With the block at paragraph 0x2000, a stored paragraph 0x0123 becomes 0x2123. The offset word is
// left alone.
void addParagraph(pc::Machine& m, std::uint32_t ref, std::uint16_t moduleParagraph) {
    const std::uint32_t word = ref + ModuleRef::kParagraph;
    m.writeWord(word, static_cast<std::uint16_t>(m.readWord(word) + moduleParagraph));
}

// Absent references (paragraph 0) mark silent channels and stay absent.
void addParagraphIfPresent(pc::Machine& m, std::uint32_t ref, std::uint16_t moduleParagraph) {
    if (m.readWord(ref + ModuleRef::kParagraph) != 0) addParagraph(m, ref, moduleParagraph);
}

// Byte i holds (s[i] - s[i-1] + 128) mod 256 with s[-1] = 128. The sample
// stays inside the 64 KiB window of its paragraph: the offset wraps, as a
// 16-bit index register does.
void decodeSample(pc::Machine& m, pc::FarPtr sample, std::uint16_t length) {
    // The running value carries over from one run to the next. Samples 130, 127 are stored as 130,
    // 125: 128 + 130 - 128 gives 130, then 130 + 125 - 128 gives 127.
    std::uint8_t r = 128;
    std::uint32_t i = 0;
    while (i < length) {
        // A run of bytes that neither the window's offset nor the megabyte wraps inside.
        const auto offset = static_cast<std::uint16_t>(sample.offset + i);
        const std::uint32_t linear = pc::FarPtr{offset, sample.segment}.linear() & (pc::Machine::kMemoryBytes - 1);
        // None of the three limits can be 0 here, so each pass decodes at least one byte and the
        // loop ends.
        const std::uint32_t run = std::min({length - i, 0x10000u - offset, pc::Machine::kMemoryBytes - linear});
        std::uint8_t* b = m.at(linear);
        for (std::uint32_t k = 0; k < run; ++k) {
            r = static_cast<std::uint8_t>(r + b[k] - 128);
            b[k] = r;
        }
        i += run;
    }
}

}  // namespace

pc::FarPtr readModuleRef(const pc::Machine& m, std::uint32_t linear) {
    return {m.readWord(linear + ModuleRef::kOffset), m.readWord(linear + ModuleRef::kParagraph)};
}

void fixUpModule(pc::Machine& m, std::uint16_t moduleParagraph, std::uint16_t& pictureAParagraph) {
    const std::uint32_t header = pc::FarPtr{0, moduleParagraph}.linear();
    addParagraph(m, header + ModuleHeader::kInstruments, moduleParagraph);
    addParagraph(m, header + ModuleHeader::kPatterns, moduleParagraph);
    addParagraph(m, header + ModuleHeader::kTrackTable, moduleParagraph);

    const unsigned instruments = *m.at(header + ModuleHeader::kInstrumentCount);
    const std::uint32_t firstInstrument = readModuleRef(m, header + ModuleHeader::kInstruments).linear();
    for (unsigned i = 0; i < instruments; ++i) {
        const std::uint32_t record = firstInstrument + i * InstrumentRecord::kBytes;
        addParagraph(m, record + InstrumentRecord::kSample, moduleParagraph);
        // An empty instrument has its sample reference relocated above but is neither decoded nor
        // considered for the picture paragraph.
        const auto length = static_cast<std::uint16_t>(m.readWord(record + InstrumentRecord::kLength));
        if (length == 0) continue;
        const pc::FarPtr sample = readModuleRef(m, record + InstrumentRecord::kSample);
        if (pictureAParagraph == 0) pictureAParagraph = sample.segment;
        decodeSample(m, sample, length);
    }

    const unsigned records = *m.at(header + ModuleHeader::kSongLength);
    const std::uint32_t firstRecord = readModuleRef(m, header + ModuleHeader::kPatterns).linear();
    for (unsigned k = 0; k < records; ++k) {
        const std::uint32_t record = firstRecord + k * PatternRecord::kBytes;
        for (unsigned s = 0; s < PatternRecord::kStreamCount; ++s)
            addParagraphIfPresent(m, record + PatternRecord::kStreams + s * ModuleRef::kBytes, moduleParagraph);
    }

    // The track count is a word, while the instrument and song counts are single bytes.
    const unsigned tracks = m.readWord(header + ModuleHeader::kTrackCount);
    const std::uint32_t trackTable = readModuleRef(m, header + ModuleHeader::kTrackTable).linear();
    for (unsigned e = 0; e < tracks; ++e) addParagraphIfPresent(m, trackTable + e * ModuleRef::kBytes, moduleParagraph);
}

}  // namespace music
