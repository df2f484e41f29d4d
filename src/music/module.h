// The song block in the player's own layout, and its load-time fix-up.
//
// The block is read where it lies in machine memory: every field is
// little-endian and unaligned, and every access goes through the machine's
// 1 MiB address space (wrapping), so a malformed block can make the player
// read nonsense but never read or write outside memory.
//
// Inside the block a `ModuleRef` (offset word, paragraph word) counts its
// paragraph from the block's first byte; `fixUpModule` makes them absolute
// and decodes the delta-coded samples in place.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace music {

// Field offsets, in bytes from the start of each record.
struct ModuleHeader {
    static constexpr std::uint32_t kChannelCount = 41;
    static constexpr std::uint32_t kInstrumentCount = 58;
    static constexpr std::uint32_t kInstruments = 59;   // ModuleRef to the first InstrumentRecord
    static constexpr std::uint32_t kSongLength = 63;    // PatternRecords in play order
    static constexpr std::uint32_t kPatterns = 64;      // ModuleRef to the first PatternRecord
    static constexpr std::uint32_t kTrackCount = 68;
    static constexpr std::uint32_t kTrackTable = 70;    // ModuleRef to the TrackTable
    static constexpr std::uint32_t kInitialTempo = 74;  // not used: playback starts at 50 ticks/s
    static constexpr std::uint32_t kInitialSpeed = 75;
    static constexpr std::uint32_t kBytes = 76;
};

struct InstrumentRecord {
    static constexpr std::uint32_t kVoiceMode = 0;   // 0 once, 8 looped: the card's voice control
    static constexpr std::uint32_t kSample = 46;     // ModuleRef; after the upload: card start address
    static constexpr std::uint32_t kLength = 50;     // bytes, 0 = none; after the upload: card address of the last byte
    static constexpr std::uint32_t kRate = 54;       // Hz; selects the finetune
    static constexpr std::uint32_t kLoopStart = 57;  // from the sample's start; after the upload: card address
    static constexpr std::uint32_t kLoopEnd = 61;    // 0 = not looped; after the upload: card address
    static constexpr std::uint32_t kBytes = 65;
    static constexpr std::uint8_t kPlayOnce = 0;
    static constexpr std::uint8_t kLooped = 8;
};

struct PatternRecord {
    static constexpr std::uint32_t kRows = 0;
    static constexpr std::uint32_t kStreams = 2;  // 16 ModuleRefs, one per channel; paragraph 0 = absent
    static constexpr unsigned kStreamCount = 16;
    static constexpr std::uint32_t kBytes = 66;
};

struct EventStream {
    static constexpr std::uint16_t kLeadIn = 3;
    static constexpr std::uint16_t kEventBytes = 3;  // row, code, parameter
    static constexpr std::uint8_t kFirstEffect = 0x80;
    static constexpr std::uint8_t kLastEffect = 0x9A;
    static constexpr std::uint8_t kKeepVolume = 0xFF;
};

struct ModuleRef {
    static constexpr std::uint32_t kOffset = 0;
    static constexpr std::uint32_t kParagraph = 2;
    static constexpr std::uint32_t kBytes = 4;
};

// A ModuleRef as it stands in memory at `linear`.
pc::FarPtr readModuleRef(const pc::Machine&, std::uint32_t linear);

// Relocates the block at `moduleParagraph` and decodes its samples, in place;
// run exactly once. The first instrument in record order with sample data
// gives its paragraph to `pictureAParagraph`, unless that is already set.
void fixUpModule(pc::Machine&, std::uint16_t moduleParagraph, std::uint16_t& pictureAParagraph);

}  // namespace music
