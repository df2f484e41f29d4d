// The song block's format, as the forge writes it and the player reads it:
// the records' field offsets, the event streams, and the effects their events
// name. Constants only, so the forge can include it without the machine.
//
// Every field is little-endian and unaligned. Inside the block a `ModuleRef`
// (offset word, paragraph word) counts its paragraph from the block's first
// byte; after the load-time fix-up (module.h) the paragraph is absolute.
#pragma once

#include <cstdint>

namespace music {

// The size of the song block the program carries and reserves memory for.
inline constexpr std::uint32_t kModuleBytes = 172016;

// Field offsets, in bytes from the start of each record.
struct ModuleHeader {
    static constexpr std::uint32_t kPreamble = 0;  // 41 bytes the player passes over
    static constexpr std::uint32_t kChannelCount = 41;
    static constexpr std::uint32_t kChannelOrder = 42;  // 16 bytes the player passes over
    static constexpr std::uint32_t kInstrumentCount = 58;
    static constexpr std::uint32_t kInstruments = 59;  // ModuleRef to the first InstrumentRecord
    static constexpr std::uint32_t kSongLength = 63;  // PatternRecords in play order
    static constexpr std::uint32_t kPatterns = 64;  // ModuleRef to the first PatternRecord
    static constexpr std::uint32_t kTrackCount = 68;
    static constexpr std::uint32_t kTrackTable = 70;  // ModuleRef to the TrackTable
    static constexpr std::uint32_t kInitialTempo = 74;  // not used: playback starts at 50 ticks/s
    static constexpr std::uint32_t kInitialSpeed = 75;
    static constexpr std::uint32_t kBytes = 76;
};

struct InstrumentRecord {
    static constexpr std::uint32_t kVoiceMode = 0;  // 0 once, 8 looped: the card's voice control
    static constexpr std::uint32_t kName = 1;  // zero-terminated, not read by the player
    static constexpr std::uint32_t kNameBytes = 45;
    static constexpr std::uint32_t kSample = 46;  // ModuleRef; after the upload: card start address
    static constexpr std::uint32_t kLength = 50;  // bytes, 0 = none; after the upload: card address of the last byte
    static constexpr std::uint32_t kRate = 54;  // Hz; selects the finetune
    static constexpr std::uint32_t kLoopStart = 57;  // from the sample's start; after the upload: card address
    static constexpr std::uint32_t kLoopEnd = 61;  // 0 = not looped; after the upload: card address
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

// A lead-in the player skips, events (row, code, parameter) in row order, and
// an end mark of three kEndMark bytes, whose row never matches.
struct EventStream {
    static constexpr std::uint16_t kLeadIn = 3;
    static constexpr std::uint16_t kEventBytes = 3;
    static constexpr std::uint8_t kRow = 0;
    static constexpr std::uint8_t kCode = 1;
    static constexpr std::uint8_t kParameter = 2;
    static constexpr std::uint8_t kEndMark = 0xFF;
    static constexpr std::uint8_t kNoteBase = 36;  // note code n plays period table entry n - 36
    static constexpr std::uint8_t kFirstEffect = 0x80;  // code 0x80 + n: effect n
    static constexpr std::uint8_t kLastEffect = 0x9A;
    static constexpr std::uint8_t kKeepVolume = 0xFF;  // a note's parameter: the channel keeps its volume
};

struct ModuleRef {
    static constexpr std::uint32_t kOffset = 0;
    static constexpr std::uint32_t kParagraph = 2;
    static constexpr std::uint32_t kBytes = 4;
};

// The effects an event can name, by their numbers; 5, 14, 25 and 26 do nothing.
enum class Effect : std::uint8_t {
    SetInstrument = 0,
    Speed = 1,
    VolumeSlide = 2,
    SetVolume = 3,
    PeriodSlide = 4,
    TonePortamento = 6,
    Tremolo = 7,
    Arpeggio = 8,
    Vibrato = 9,
    PortamentoVolumeSlide = 10,
    VibratoVolumeSlide = 11,
    PatternBreak = 12,
    PositionJump = 13,
    Retrigger = 15,
    SampleOffset = 16,
    FineVolume = 17,
    SetFinetune = 18,
    RestartDelay = 19,
    NoteCut = 20,
    Tempo = 21,
    FinePeriodSlide = 22,
    SetPan = 23,
    PatternDelay = 24,
};

// The event code that names `effect`.
constexpr std::uint8_t effectCode(Effect effect) {
    return static_cast<std::uint8_t>(EventStream::kFirstEffect + static_cast<std::uint8_t>(effect));
}

}  // namespace music
