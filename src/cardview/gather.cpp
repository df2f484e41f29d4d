/*
 * Copies what the sound card, the song and the machine hold at one retrace into a Snapshot, and
 * writes to none of them. gather() clears the snapshot, then fills its card, song and machine
 * parts, leaving out those whose source is null. Voices are copied by value, so scopeOf can run a
 * copy forward with stepAddress to foresee its sound. gatherSong must set the current row before
 * readChannel, which uses it to choose the cells to fill.
 */
#include "cardview/gather.h"

#include <algorithm>
#include <cstdio>

#include "music/format.h"
#include "music/module.h"
#include "music/player.h"
#include "pacing/sync.h"
#include "pc/gf1.h"
#include "pc/gf1_mix.h"
#include "pc/machine.h"
#include "show/show.h"

namespace cardview {
namespace {

using pc::gf1mix::kPositionMask;

// One frame of the card's address engine for a moving voice: a loop keeps the
// overshoot and a ping-pong loop turns, a voice without loop stops inside its
// boundary, unless rollover (a bit of the ramp control) lets it pass.
void stepAddress(pc::Gf1Voice& v) {
    // The position has 9 fraction bits and the frequency 10: a frequency of 400h becomes 200h, one
    // sample a frame.
    const std::uint32_t inc = v.frequency >> 1u;
    const std::uint32_t next = (v.control.decreasing ? v.position - inc : v.position + inc) & kPositionMask;
    // Landing exactly on a boundary is not yet a crossing.
    const bool crossed = v.control.decreasing ? next < v.start : next > v.end;
    if (!crossed) {
        v.position = next;
    } else if (v.control.loop) {
        const bool bounce = v.control.bidirectional;
        // With an end of 1000 and a next position of 1003, a plain loop goes on at start + 3 and a
        // ping-pong loop at 997.
        if (!v.control.decreasing)
            v.position = bounce ? v.end - (next - v.end) : v.start + (next - v.end);
        else
            v.position = bounce ? v.start + (v.start - next) : v.end - (v.start - next);
        v.position &= kPositionMask;
        // The turn comes last, because the position above is worked out from the old direction.
        if (bounce) v.control.decreasing = !v.control.decreasing;
    } else if (v.rampControl.rollover) {
        v.position = next;
    } else {
        // The position stays where it was, so the remaining points of a scope repeat this sample.
        v.control.stopped = true;
    }
}

std::int32_t sampleAt(const pc::Gf1Voice& v, const std::uint8_t* dram) {
    const std::uint32_t k = v.position >> 9 & pc::gf1mix::kAddressMask;
    // Eight-bit samples are scaled to the 16-bit range, -128 becoming -32768, so one gain serves
    // both widths.
    return v.control.sixteenBit ? pc::gf1mix::sample16(dram, k) : static_cast<std::int8_t>(dram[k]) * 256;
}

void gatherCard(const pc::Gf1& card, const music::Player* player, CardSnapshot& out) {
    out.present = true;
    out.running = card.running();
    out.activeVoices = card.activeVoices();
    out.rate = card.rate();
    if (player) out.masterVolume = player->masterVolume;
    const std::uint8_t* dram = card.dram().data();
    // Voices beyond the active count are copied too; with 14 active, voices 0 to 13 are marked.
    for (unsigned v = 0; v < kVoices; ++v) {
        VoiceSnapshot& s = out.voices[v];
        s.registers = card.voice(v);
        s.active = v < out.activeVoices;
        scopeOf(s.registers, dram, s.scope);
    }
}

std::uint8_t byteAt(const pc::Machine& m, std::uint32_t linear) {
    // The mask wraps addresses past the end of memory to its start, which needs kMemoryBytes to be
    // a power of two.
    return m.memory()[linear & (pc::Machine::kMemoryBytes - 1)];
}

// The record's 16 stream references, for telling patterns apart.
std::array<pc::FarPtr, music::PatternRecord::kStreamCount> streamsOf(const pc::Machine& m, std::uint32_t record) {
    std::array<pc::FarPtr, music::PatternRecord::kStreamCount> refs{};
    for (unsigned c = 0; c < refs.size(); ++c)
        refs[c] = music::readModuleRef(m, record + music::PatternRecord::kStreams + c * music::ModuleRef::kBytes);
    return refs;
}

// Patterns numbered in order of first use: how many distinct stream sets the
// records before the first one like `record` hold.
std::uint8_t patternNumber(const pc::Machine& m, std::uint32_t firstRecord, std::uint32_t record, unsigned records) {
    const auto wanted = streamsOf(m, record);
    // `records` comes from a byte, the song length, so at most 255 sets are ever stored here.
    std::array<std::array<pc::FarPtr, music::PatternRecord::kStreamCount>, 256> seen{};
    unsigned distinct = 0;
    for (unsigned r = 0; r < records; ++r) {
        const auto refs = streamsOf(m, firstRecord + r * music::PatternRecord::kBytes);
        // For stream sets A, B, A, C, a record holding C gets number 2, and either record holding
        // A gets 0.
        if (refs == wanted) break;
        if (std::find(seen.begin(), seen.begin() + distinct, refs) == seen.begin() + distinct) seen[distinct++] = refs;
    }
    return static_cast<std::uint8_t>(distinct);
}

void addEvent(Cell& cell, std::uint8_t code, std::uint8_t parameter) {
    using music::Effect;
    using music::EventStream;
    // Codes below the first effect are notes, whose parameter is a volume unless it is the keep
    // mark.
    if (code < EventStream::kFirstEffect) {
        cell.note = static_cast<std::uint8_t>(code - EventStream::kNoteBase);
        if (parameter != EventStream::kKeepVolume) cell.volume = parameter;
        return;
    }
    if (code > EventStream::kLastEffect) return;
    const auto effect = static_cast<Effect>(code - EventStream::kFirstEffect);
    if (effect == Effect::SetInstrument) {
        cell.instrument = parameter;
    } else if (effect == Effect::SetVolume) {
        cell.volume = parameter;
    } else if (cell.effect == Cell::kNone) {
        // A cell has room for one effect, so later ones in the same row are dropped, while
        // instrument and volume take the last value given.
        cell.effect = static_cast<std::uint8_t>(effect);
        cell.parameter = parameter;
    }
}

// The events of one channel's stream in the rows around the current one.
void readChannel(const pc::Machine& m, pc::FarPtr stream, unsigned channel, SongSnapshot& song) {
    using music::EventStream;
    // Signed, since near the top of a pattern the window starts above it: row 2 gives -3 to 7.
    const int first = song.row - kRowsAround, last = song.row + kRowsAround;
    pc::FarPtr at{static_cast<std::uint16_t>(stream.offset + EventStream::kLeadIn), stream.segment};
    // The count covers one 64 KB segment of events, so a stream without an end mark still ends the
    // loop.
    for (unsigned n = 0; n < 0x10000 / EventStream::kEventBytes; ++n) {
        const std::uint8_t row = byteAt(m, at.linear() + EventStream::kRow);
        // Stopping at the first row past the window relies on the events being in row order.
        if (row == EventStream::kEndMark || row > last) return;
        if (row >= first)
            addEvent(song.rowsAround[row - first].cells[channel], byteAt(m, at.linear() + EventStream::kCode),
                     byteAt(m, at.linear() + EventStream::kParameter));
        // Only the offset moves, wrapping within the segment as a 16-bit pointer does.
        at.offset = static_cast<std::uint16_t>(at.offset + EventStream::kEventBytes);
    }
}

void gatherSong(const pc::Machine& m, const music::Player& p, SongSnapshot& out) {
    using music::ModuleHeader;
    using music::PatternRecord;
    const music::Sequencer& s = p.sequencer;
    out.playing = p.playing && p.module.segment != 0 && s.nextRecord.segment != 0;
    if (!out.playing) return;
    const std::uint32_t module = p.module.linear();
    out.order = s.songIndex;
    out.songLength = byteAt(m, module + ModuleHeader::kSongLength);
    out.speed = s.speed;
    // Counting ticks per minute keeps precision for the rounding below: a product of 23,864 gives
    // 2,999 ticks a minute, then (7497 + 30) / 60 = 125.
    const std::uint32_t ticksPerMinute =
        60u * pc::Pit::kInputHz / (std::uint32_t{s.timerDivisor} * s.tickDividerReload);
    out.tempo = static_cast<std::uint16_t>((ticksPerMinute * 5 / 2 + 30) / 60);  // 50 ticks a second = 125
    // Capped because each RowSnapshot has just kSongChannels cells.
    out.channels = static_cast<std::uint8_t>(std::min<unsigned>(p.channelCount, kSongChannels));

    // The record playing is the one before `nextRecord`; its row the one before `rowIndex`.
    const std::uint32_t record = s.nextRecord.linear() - PatternRecord::kBytes;
    const std::uint32_t firstRecord = music::readModuleRef(m, module + ModuleHeader::kPatterns).linear();
    out.pattern = patternNumber(m, firstRecord, record, out.songLength);
    out.rows = m.readWord(record + PatternRecord::kRows);
    // At index 0 there is no row before, so row 0 is shown.
    out.row = static_cast<std::uint8_t>(s.rowIndex == 0 ? 0 : s.rowIndex - 1);
    for (int k = 0; k < static_cast<int>(out.rowsAround.size()); ++k) {
        const int row = out.row - kRowsAround + k;
        out.rowsAround[k].inPattern = row >= 0 && row < out.rows;
        // A row outside the pattern wraps here, -3 becoming 253, so inPattern must be checked
        // before this number is used.
        out.rowsAround[k].row = static_cast<std::uint8_t>(row);
    }
    for (unsigned c = 0; c < out.channels; ++c) {
        const pc::FarPtr stream =
            music::readModuleRef(m, record + PatternRecord::kStreams + c * music::ModuleRef::kBytes);
        // A null stream leaves its channel's cells empty.
        if (stream.segment != 0) readChannel(m, stream, c, out);
    }
}

void gatherMachine(const pc::Machine& m, const show::Show* s, const pc::Frame& frame, MachineSnapshot& out) {
    out.retrace = frame.retrace;
    out.time = frame.time;
    out.timerDivisor = m.pit().divisor();
    // Without a show, just the retrace, the time and the timer divisor are filled.
    if (!s) return;
    out.syncPosition = pacing::readPosition(s->sync);
    out.silent = s->sync.soundOff == pacing::kSilent;
    out.step = s->stepsBegun;
    // The animation is tested first, so its name replaces that of the last step begun.
    if (s->animationBegun) {
        std::snprintf(out.stepName.data(), out.stepName.size(), "animation");
    } else if (out.step != 0) {
        // stepsBegun counts from 1 and the table from 0.
        const show::TimelineStep& step = show::Timeline[out.step - 1u];
        if (step.creditBand != 0)
            std::snprintf(out.stepName.data(), out.stepName.size(), "%s%u", show::actionName(step.action),
                          unsigned{step.creditBand});
        else
            std::snprintf(out.stepName.data(), out.stepName.size(), "%s", show::actionName(step.action));
    }
}

}  // namespace

void scopeOf(const pc::Gf1Voice& voice, const std::uint8_t* dram, std::array<std::int16_t, kScopePoints>& out) {
    pc::Gf1Voice v = voice;
    // The gain is worked out once: the scope holds the present volume even while a ramp runs, and
    // leaves the voice's pan out.
    const std::int32_t gain = pc::gf1mix::sideGain(v.volume & pc::gf1mix::kVolumeMask, 0);
    for (unsigned i = 0; i < kScopePoints; ++i) {
        out[i] = pc::gf1mix::saturate16(pc::gf1mix::applyGain(sampleAt(v, dram), gain));
        // Stepping frame by frame catches every loop turn between two points; the last of the 48
        // points lies 376 frames ahead.
        for (unsigned f = 0; f < kScopeFramesApart && v.control.moving(); ++f) stepAddress(v);
    }
}

void gather(const Sources& sources, const pc::Frame& frame, Snapshot& out) {
    out = Snapshot{};
    // The colours come from the frame itself, so they are filled even when there is no machine.
    std::copy_n(frame.dac.begin(), std::min(frame.dac.size(), out.dac.size()), out.dac.begin());
    if (!sources.machine) return;
    const music::Player* player = sources.show ? &sources.show->music.player : nullptr;
    if (sources.card) gatherCard(*sources.card, player, out.card);
    if (player && player->cardReady) gatherSong(*sources.machine, *player, out.song);
    gatherMachine(*sources.machine, sources.show, frame, out.machine);
}

}  // namespace cardview
