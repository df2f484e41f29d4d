#include "music/sequencer.h"

#include "music/card.h"
#include "music/module.h"
#include "music/player.h"
#include "pc/pic.h"

namespace music {
namespace {

// A row of one stream can hold at most one 64 KiB window of events; a
// malformed stream whose bytes all match the row cannot hold the tick longer.
constexpr unsigned kMaxEventsPerRow = 0x10000 / EventStream::kEventBytes;

void advancePosition(Player& p) {
    const auto next = static_cast<std::uint16_t>(p.playerPosition + 1);
    *static_cast<volatile std::uint16_t*>(&p.playerPosition) = next;  // one 16-bit store
    p.machine.trace("position %u", next);
}

void perTickStep(Player& p) {
    for (unsigned c = 0; c < kChannels; ++c) {
        selectVoice(p, p.channels[c].currentVoice);
        if (static_cast<std::uint8_t>(p.channels[c].effectMode) <= static_cast<std::uint8_t>(EffectMode::Retrigger))
            runMode(p, c);
    }
}

void restartSong(Player& p) {
    Sequencer& s = p.sequencer;
    s.songIndex = 0;
    for (unsigned c = 0; c < p.channelCount && c < kChannels; ++c) {
        for (unsigned v = 2 * c; v <= 2 * c + 1; ++v) {
            selectVoice(p, static_cast<std::uint8_t>(v));
            setRegister16(p, CardRegister::kVolume, VolumeTable[0]);
            setRegister8(p, CardRegister::kVoiceControl, CardRegister::kVoiceStopped);
        }
        p.channels[c].volume = 0;
        p.channels[c].instrument = kNoInstrument;
    }
    s.nextRecord = readModuleRef(p.machine, p.module.linear() + ModuleHeader::kPatterns);
    s.speed = kRestartSpeed;
    s.timerDivisor = kPlayerTimerDivisor;
    programTimer(p, kPlayerTimerDivisor);
    s.tickDividerCount = 1;
    s.tickDividerReload = 1;
}

// A row boundary: the next row is read unless a pattern delay holds it back.
void rowBoundary(Player& p) {
    Sequencer& s = p.sequencer;
    advancePosition(p);
    s.ticksLeft = s.speed;
    if (s.delayRows != 0 && --s.delayRows != 0) {
        perTickStep(p);
        return;
    }
    if (s.breakPending) {
        s.breakPending = false;
        ++s.songIndex;
        s.jumpPending = false;
        loadRecord(p);
    } else if (s.jumpPending) {
        s.jumpPending = false;  // the jump has set songIndex and nextRecord
        loadRecord(p);
    } else if (--s.rowsLeft == 0) {
        ++s.songIndex;
        loadRecord(p);
    }
    readRow(p);
    ++s.rowIndex;
}

}  // namespace

void loadRecord(Player& p) {
    pc::Machine& m = p.machine;
    Sequencer& s = p.sequencer;
    if (s.songIndex >= *m.at(p.module.linear() + ModuleHeader::kSongLength)) restartSong(p);
    const std::uint32_t record = s.nextRecord.linear();
    s.nextRecord.offset = static_cast<std::uint16_t>(s.nextRecord.offset + PatternRecord::kBytes);
    s.rowsLeft = m.readWord(record + PatternRecord::kRows);
    s.rowIndex = 0;
    for (unsigned c = 0; c < kChannels; ++c) {
        const pc::FarPtr ref = readModuleRef(m, record + PatternRecord::kStreams + c * ModuleRef::kBytes);
        p.channels[c].stream =
            ref.segment == 0 ? pc::FarPtr{}
                             : pc::FarPtr{static_cast<std::uint16_t>(ref.offset + EventStream::kLeadIn), ref.segment};
    }
}

void readRow(Player& p) {
    pc::Machine& m = p.machine;
    const std::uint8_t row = p.sequencer.rowIndex;
    for (unsigned c = 0; c < kChannels; ++c) {
        ChannelState& ch = p.channels[c];
        selectVoice(p, ch.currentVoice);
        ch.effectMode = EffectMode::None;  // an effect lasts one row unless repeated
        setRegister16(p, CardRegister::kFrequency, frequencyOf(p, ch.basePeriod));  // takes back any detune
        if (ch.stream.segment == 0) continue;

        for (unsigned n = 0; n < kMaxEventsPerRow; ++n) {
            const std::uint32_t event = ch.stream.linear();
            if (*m.at(event + EventStream::kRow) != row) break;
            ch.stream.offset = static_cast<std::uint16_t>(ch.stream.offset + EventStream::kEventBytes);
            const std::uint8_t code = *m.at(event + EventStream::kCode);
            const std::uint8_t parameter = *m.at(event + EventStream::kParameter);
            if (code < EventStream::kFirstEffect) {
                ch.noteIndex = static_cast<std::uint8_t>(code - EventStream::kNoteBase);
                ch.notePeriod = notePeriodOf(p, ch.instrument, ch.noteIndex);
                ch.triggerPending = true;
                if (parameter != EventStream::kKeepVolume) ch.volume = parameter;
            } else if (code <= EventStream::kLastEffect) {
                runEffect(p, c, static_cast<Effect>(code - EventStream::kFirstEffect), parameter);
            }
        }
        if (ch.triggerPending) {
            startNote(p, c);
            ch.triggerPending = false;
        }
    }
}

void runSequenceEffect(Player& p, Effect effect, std::uint8_t parameter) {
    Sequencer& s = p.sequencer;
    switch (effect) {
    case Effect::Speed:  // the row being read already lasts the new count
        if (parameter == 0) return;
        s.speed = parameter;
        s.ticksLeft = parameter;
        return;
    case Effect::PatternBreak:  // the next record starts at its first row
        s.breakPending = true;
        return;
    case Effect::PositionJump: {
        const pc::FarPtr first = readModuleRef(p.machine, p.module.linear() + ModuleHeader::kPatterns);
        s.songIndex = parameter;
        s.nextRecord = {static_cast<std::uint16_t>(first.offset + PatternRecord::kBytes * parameter), first.segment};
        s.jumpPending = true;
        return;
    }
    case Effect::Tempo: {  // the timer is reprogrammed at once
        if (parameter < kSlowestTempo) return;  // no such tempo; the song must not ask for one
        const TempoSetting& t = TempoTable[parameter - kSlowestTempo];
        programTimer(p, t.divisor);
        s.timerDivisor = t.divisor;
        s.tickDividerCount = t.tickDivider;
        s.tickDividerReload = t.tickDivider;
        return;
    }
    case Effect::PatternDelay:  // p row times in all for this row
        s.delayRows = parameter;
        return;
    default: return;
    }
}

void playerTick(Player& p) {
    Sequencer& s = p.sequencer;
    if (p.playing && --s.tickDividerCount == 0) {
        s.tickDividerCount = s.tickDividerReload;
        if (--s.ticksLeft != 0) {
            perTickStep(p);
        } else {
            rowBoundary(p);
        }
    }

    // The replaced handler (the system clock) runs whenever the divisors
    // summed so far pass another 65,536 timer counts, so it keeps its pace;
    // it acknowledges the interrupt itself.
    const std::uint32_t sum = static_cast<std::uint32_t>(s.chainAccumulator) + s.timerDivisor;
    s.chainAccumulator = static_cast<std::uint16_t>(sum);
    if (sum > 0xFFFF) {
        p.machine.enableInterrupts();
        p.machine.callInterruptHandler(p.savedTimerVector);
    } else {
        p.machine.out8(pc::Pic::kCommand, pc::Pic::kEndOfInterrupt);
    }
}

}  // namespace music
