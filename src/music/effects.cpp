/*
 * Turns a channel's events into register writes on the card, in two stages. runEffect takes an
 * event once and either acts at once or stores its parameter in the channel's memory and sets
 * effectMode; runMode then carries that mode on, one step a call. Both write to whichever voice is
 * selected, so the caller selects the channel's current voice first; only startNote selects voices
 * itself. A channel has one effectMode, so a new mode replaces the one before, while the memories
 * outlast it.
 */
#include "music/effects.h"

#include <algorithm>

#include "music/card.h"
#include "music/player.h"

namespace music {
namespace {

using R = CardRegister;
constexpr std::uint8_t kMaxVolume = 64;
constexpr std::uint16_t kLowestSlidePeriod = 113;
constexpr std::uint16_t kHighestSlidePeriod = 856;
constexpr int kLowestVibratoPeriod = 54;
constexpr int kHighestVibratoPeriod = 1814;

// Volume plus a step, taken modulo 256: 65..128 is too loud and gives 64,
// anything above 128 came from a negative step and gives 0.
std::uint8_t volumeSum(std::uint8_t volume, std::uint8_t step) {
    // A step of FBh stands for -5: 20 + 251 = 271, which wraps to 15. With 3 in place of 20 the
    // sum is 254, so the result is 0.
    const auto sum = static_cast<std::uint8_t>(volume + step);
    if (sum > 128) return 0;
    if (sum > kMaxVolume) return kMaxVolume;
    return sum;
}

// A period slide: small steps add up to the lowest note's period, large ones
// (negative as signed bytes) subtract down to the highest note's. The fine
// slide counts 80h as an upward step, the per-tick slide does not.
std::uint16_t slidePeriod(std::uint16_t period, std::uint8_t step, bool fine) {
    // A step of F8h lowers the period by 256 - 248 = 8. At 80h the two slides part: from 300 the
    // fine one gives 428, the per-tick one 172. Each direction checks only its own limit.
    const bool upward = fine ? step <= 0x80 : step < 0x80;
    if (upward) return static_cast<std::uint16_t>(std::min<int>(period + step, kHighestSlidePeriod));
    return static_cast<std::uint16_t>(std::max<int>(period - (256 - step), kLowestSlidePeriod));
}

// Ramps the selected voice from wherever its level stands to `target` (the
// upper 8 bits of a card volume), up or down, at the voice's ramp rate.
void rampTo(Player& p, std::uint8_t target) {
    // The ramp is stopped before the level is read, so that the level cannot move between the
    // reading and the new limits.
    setRegister8(p, R::kRampControl, R::kRampStopped);
    const std::uint8_t current = readRegister8(p, R::kReadVolume);
    if (current < target) {
        setRegister8(p, R::kRampStart, current);
        setRegister8(p, R::kRampEnd, target);
        setRegister8(p, R::kRampControl, R::kRampUp);
    } else {
        // The start register takes the lower level and the end register the higher one in both
        // directions; only the control value says which way the ramp runs. Equal levels come here
        // too, with both limits the same.
        setRegister8(p, R::kRampStart, target);
        setRegister8(p, R::kRampEnd, current);
        setRegister8(p, R::kRampControl, R::kRampDown);
    }
}

void setFrequency(Player& p, std::uint16_t period) { setRegister16(p, R::kFrequency, frequencyOf(p, period)); }

void setVolume(Player& p, ChannelState& ch, std::uint8_t volume) {
    // An unchanged volume leaves the card alone, so a slide resting at 0 or 64 starts no new ramp.
    if (volume == ch.volume) return;
    ch.volume = volume;
    applyVolume(p, volume);
}

// Moves the base period itself, so the pitch reached stays when the effect ends. The target is
// never overshot: from 428 to 400 at speed 20 the steps are 408, then 400.
void portamentoStep(Player& p, ChannelState& ch) {
    const int target = ch.memory.portamentoTarget;
    const int speed = ch.memory.portamentoSpeed;
    int period = ch.basePeriod;
    if (period < target)
        period = std::min(period + speed, target);
    else if (period > target)
        period = std::max(period - speed, target);
    ch.basePeriod = static_cast<std::uint16_t>(period);
    setFrequency(p, ch.basePeriod);
}

// Half a sine per half turn of the 8-bit position; bit 7 gives the sign.
void vibratoStep(Player& p, ChannelState& ch) {
    EffectMemories& mem = ch.memory;
    // The speed is four times the effect's nibble and the table index a quarter of the position,
    // so a nibble of 5 moves five entries a tick and a full turn of 64 entries takes about 13
    // ticks.
    mem.vibratoPosition = static_cast<std::uint8_t>(mem.vibratoPosition + mem.vibratoSpeed);
    const int sine = SineTable[(mem.vibratoPosition / 4) % 32];
    int detune = sine * mem.vibratoDepth / 128;
    // In the first half turn the period gets shorter, so the pitch rises first. The base period is
    // only read, so the detune does not add up from tick to tick.
    if ((mem.vibratoPosition & 0x80) == 0) detune = -detune;
    const int period = std::clamp(ch.basePeriod + detune, kLowestVibratoPeriod, kHighestVibratoPeriod);
    setFrequency(p, static_cast<std::uint16_t>(period));
}

void tremoloStep(Player& p, ChannelState& ch) {
    EffectMemories& mem = ch.memory;
    mem.tremoloPosition = static_cast<std::uint8_t>(mem.tremoloPosition + mem.tremoloSpeed);
    const int sine = SineTable[(mem.tremoloPosition / 4) % 32];
    // With depth 8 and a table entry of 128 the swing is 4 - 8 = -4. As a byte that is 252, which
    // volumeSum takes as a negative step: volume 40 gives 36. The channel's own volume stays as it
    // was.
    const int swing = mem.tremoloDepth * sine / 256 - mem.tremoloDepth;  // 0 down to -depth
    const std::uint8_t v = volumeSum(ch.volume, static_cast<std::uint8_t>(swing));
    // The master volume scales the index here, before the table is read, whereas cardVolume
    // multiplies two table values. Both factors are at most 64, so the index is too: 36 at master
    // 32 reads entry 18. The level is written directly, without a ramp.
    setRegister16(p, R::kVolume, VolumeTable[v * std::min<unsigned>(p.masterVolume, kMaxVolume) / 64]);
}

void arpeggioStep(Player& p, ChannelState& ch) {
    EffectMemories& mem = ch.memory;
    std::uint8_t note = ch.noteIndex;
    // The phase starts at 1, so parameter 37h on note 12 plays notes 15, 19 and 12 in turn. Each
    // period comes from the note table, not from the base period, so an earlier slide is not heard
    // during an arpeggio.
    switch (mem.arpeggioPhase) {
    case 1:
        note = static_cast<std::uint8_t>(note + mem.arpeggioHigh);
        mem.arpeggioPhase = 2;
        break;
    case 2:
        note = static_cast<std::uint8_t>(note + mem.arpeggioLow);
        mem.arpeggioPhase = 0;
        break;
    default: mem.arpeggioPhase = 1; break;
    }
    setFrequency(p, notePeriodOf(p, ch.instrument, note));
}

}  // namespace

std::uint16_t cardVolume(const Player& p, std::uint8_t volume) {
    // Both volumes are held to 64, the last step used here, so that a larger parameter cannot read
    // further into the table.
    const std::uint32_t level = VolumeTable[std::min(volume, kMaxVolume)];
    const std::uint32_t master = VolumeTable[std::min(p.masterVolume, kMaxVolume)];
    return static_cast<std::uint16_t>(level * master / kFullCardVolume);
}

std::uint16_t frequencyOf(const Player& p, std::uint16_t period) {
    return period < kFrequencyPeriods ? p.frequencyTable[period] : 0;
}

// A note without an instrument, on an instrument without a period table, or
// past the table's end has no period; 0 keeps such a voice from moving.
std::uint16_t notePeriodOf(const Player& p, std::uint8_t instrument, std::uint8_t noteIndex) {
    if (instrument == kNoInstrument || noteIndex >= kPeriodNotes) return 0;
    // The finetune is looked up afresh for each note, so a changed table is heard from the next
    // lookup on, not in the period already sounding. The instrument must be kNoInstrument or a
    // valid index.
    const std::uint8_t table = p.instruments[instrument].periodTable;
    if (table >= kFinetunes) return 0;
    return PeriodTables[table][noteIndex];
}

// The ramp registers hold only the upper byte of a volume, so C7A0h becomes a target of C7h.
void applyVolume(Player& p, std::uint8_t volume) { rampTo(p, static_cast<std::uint8_t>(cardVolume(p, volume) >> 8)); }

// Each channel owns two voices, 2 x channel and the one after it (6 and 7 for channel 3), and
// every start moves to the other, so the old note can fade while the new one begins. The new voice
// is left selected.
void startNote(Player& p, unsigned channel) {
    pc::Machine& m = p.machine;
    ChannelState& ch = p.channels[channel];
    selectVoice(p, ch.currentVoice);
    rampTo(p, kFloorLevel);  // the sounding note fades out and keeps playing at the floor

    const auto pairFirst = static_cast<std::uint8_t>(2 * channel);
    ch.currentVoice = ch.currentVoice == pairFirst ? static_cast<std::uint8_t>(pairFirst + 1) : pairFirst;
    selectVoice(p, ch.currentVoice);
    setRegister8(p, R::kRampControl, R::kRampStopped);
    // The voice is halted before its addresses change, so it does not play on with half of them
    // replaced. Without a usable instrument it stays halted, and the channel falls silent as the
    // old voice fades.
    setRegister8(p, R::kVoiceControl, R::kVoiceStopped);
    cardDelay(p);
    if (ch.instrument == kNoInstrument || ch.instrument >= p.instrumentCount) return;

    using I = InstrumentRecord;
    const std::uint32_t record = p.instruments[ch.instrument].record;
    std::uint32_t start = m.readDword(record + I::kSample);
    // The offset counts in units of 256 bytes, so 10h skips 4096. It serves one start only:
    // clearing the mode makes a later start play from the beginning.
    if (ch.effectMode == EffectMode::SampleOffsetPending) {
        start += static_cast<std::uint32_t>(ch.sampleOffset) * 256;
        ch.effectMode = EffectMode::None;
    }
    setCardAddress(p, R::kAddressHigh, R::kAddressLow, start);
    const std::uint8_t voiceMode = *m.at(record + I::kVoiceMode);
    if (voiceMode == I::kLooped) {
        setCardAddress(p, R::kEndHigh, R::kEndLow, m.readDword(record + I::kLoopEnd));
        setCardAddress(p, R::kLoopStartHigh, R::kLoopStartLow, m.readDword(record + I::kLoopStart));
    } else {
        // The value is taken as an address in card memory, like the loop end above, not as a count
        // to add to the start.
        setCardAddress(p, R::kEndHigh, R::kEndLow, m.readDword(record + I::kLength));
    }
    applyVolume(p, ch.volume);
    // Starting from the note's own period drops whatever slides did to the previous base period,
    // on a retrigger too.
    ch.basePeriod = ch.notePeriod;
    setFrequency(p, ch.basePeriod);
    // This comes last, because it sets the voice running: addresses, volume ramp and frequency
    // must be in place by then.
    setRegister8(p, R::kVoiceControl, voiceMode);
}

void runEffect(Player& p, unsigned channel, Effect effect, std::uint8_t parameter) {
    ChannelState& ch = p.channels[channel];
    EffectMemories& mem = ch.memory;
    const std::uint8_t high = parameter >> 4;
    const std::uint8_t low = parameter & 0x0F;
    switch (effect) {
    case Effect::SetInstrument:
        // An unknown instrument or one without a sample becomes kNoInstrument, which startNote and
        // notePeriodOf test for. The sounding voice is not touched.
        ch.instrument = parameter < p.instrumentCount && p.instruments[parameter].hasSample ? parameter : kNoInstrument;
        return;
    case Effect::VolumeSlide:
        mem.volumeSlideStep = parameter;
        ch.effectMode = EffectMode::VolumeSlide;
        return;
    case Effect::SetVolume: setVolume(p, ch, parameter); return;
    case Effect::PeriodSlide:
        // A zero parameter changes neither the stored step nor the mode.
        if (parameter == 0) return;
        mem.periodSlideStep = parameter;
        ch.effectMode = EffectMode::PeriodSlide;
        return;
    case Effect::TonePortamento: {  // a note on the same row becomes its target
        // Zero keeps the speed of an earlier portamento.
        if (parameter != 0) mem.portamentoSpeed = parameter;
        ch.effectMode = EffectMode::Portamento;
        if (ch.stream.segment == 0) return;
        pc::Machine& m = p.machine;
        const std::uint32_t next = ch.stream.linear();
        const std::uint8_t code = *m.at(next + EventStream::kCode);
        // Only a note on the current row is taken; otherwise the earlier target stands and the
        // event is left in the stream.
        if (*m.at(next + EventStream::kRow) != p.sequencer.rowIndex || code >= EventStream::kFirstEffect) return;
        // Stepping over the note keeps it from being read again as an ordinary note. `next` was
        // worked out before this, so the volume below still comes from the same event.
        ch.stream.offset = static_cast<std::uint16_t>(ch.stream.offset + EventStream::kEventBytes);
        mem.portamentoTarget = notePeriodOf(p, ch.instrument, static_cast<std::uint8_t>(code - EventStream::kNoteBase));
        const std::uint8_t volume = *m.at(next + EventStream::kParameter);
        if (volume != EventStream::kKeepVolume) setVolume(p, ch, volume);
        return;
    }
    case Effect::Tremolo:
        ch.effectMode = EffectMode::Tremolo;
        // The two halves are remembered separately: 40h sets the speed to 16 and keeps the depth,
        // 05h does the reverse.
        if (high != 0) mem.tremoloSpeed = static_cast<std::uint8_t>(high * 4);
        if (low != 0) mem.tremoloDepth = low;
        return;
    case Effect::Arpeggio:
        ch.effectMode = EffectMode::Arpeggio;
        // Phase 1 makes the first tick play the higher nibble's note. Unlike vibrato, a zero
        // nibble is stored and adds nothing to the note.
        mem.arpeggioPhase = 1;
        mem.arpeggioHigh = high;
        mem.arpeggioLow = low;
        return;
    case Effect::Vibrato:
        ch.effectMode = EffectMode::Vibrato;
        if (low != 0) mem.vibratoDepth = low;
        if (high != 0) mem.vibratoSpeed = static_cast<std::uint8_t>(high * 4);
        return;
    case Effect::PortamentoVolumeSlide:
        // Only the volume step is set; the portamento goes on with the speed and target it already
        // has.
        mem.portamentoVolumeStep = parameter;
        ch.effectMode = EffectMode::PortamentoVolumeSlide;
        return;
    case Effect::VibratoVolumeSlide:
        mem.vibratoVolumeStep = parameter;
        ch.effectMode = EffectMode::VibratoVolumeSlide;
        return;
    case Effect::Retrigger:  // the note starts again after this row's events
        ch.triggerPending = true;
        // With zero the note starts once more and no repeat is set up, so the interval kept for
        // runMode is never zero.
        if (parameter == 0) return;
        mem.retriggerInterval = parameter;
        mem.retriggerCount = parameter;
        ch.effectMode = EffectMode::Retrigger;
        return;
    case Effect::SampleOffset:
        ch.sampleOffset = parameter;
        // The offset waits in the mode itself, so another effect that sets a mode before the note
        // starts cancels it.
        ch.effectMode = EffectMode::SampleOffsetPending;
        return;
    case Effect::FineVolume: {  // at once, no ramp
        const std::uint8_t volume = volumeSum(ch.volume, parameter);
        if (volume == ch.volume) return;
        ch.volume = volume;
        setRegister16(p, R::kVolume, cardVolume(p, volume));
        return;
    }
    case Effect::SetFinetune:  // for every channel that plays the instrument
        if (ch.instrument == kNoInstrument) return;
        p.instruments[ch.instrument].periodTable = parameter % kFinetunes;
        return;
    case Effect::RestartDelay:
        mem.restartDelay = parameter;
        ch.effectMode = parameter == 0 ? EffectMode::None : EffectMode::RestartDelay;
        return;
    case Effect::NoteCut:
        mem.cutCount = parameter;
        ch.effectMode = EffectMode::NoteCut;
        if (parameter == 0) ch.triggerPending = false;
        return;
    case Effect::FinePeriodSlide:
        ch.basePeriod = slidePeriod(ch.basePeriod, parameter, true);
        setFrequency(p, ch.basePeriod);
        return;
    case Effect::SetPan:  // pan -60..+60 as a signed byte onto 0..15, on the sounding voice only
        // The inner cast wraps the sum to a byte before the division: -60 arrives as 196, and 196
        // + 60 = 256 becomes 0. The centre gives 60 / 8 = 7, and +60 gives 15.
        setRegister8(p, R::kPan, static_cast<std::uint8_t>(static_cast<std::uint8_t>(parameter + 60) / 8));
        return;
    case Effect::Speed:
    case Effect::PatternBreak:
    case Effect::PositionJump:
    case Effect::Tempo:
    // These act on the song as a whole, so the channel is not passed on.
    case Effect::PatternDelay: runSequenceEffect(p, effect, parameter); return;
    default:  // 5, 14, 25, 26: none
        return;
    }
}

void runMode(Player& p, unsigned channel) {
    ChannelState& ch = p.channels[channel];
    EffectMemories& mem = ch.memory;
    switch (ch.effectMode) {
    case EffectMode::VolumeSlide: setVolume(p, ch, volumeSum(ch.volume, mem.volumeSlideStep)); return;
    case EffectMode::PeriodSlide:
        ch.basePeriod = slidePeriod(ch.basePeriod, mem.periodSlideStep, false);
        setFrequency(p, ch.basePeriod);
        return;
    case EffectMode::Portamento: portamentoStep(p, ch); return;
    case EffectMode::Arpeggio: arpeggioStep(p, ch); return;
    case EffectMode::Vibrato: vibratoStep(p, ch); return;
    case EffectMode::RestartDelay:
        // A delay of 3 starts the note on the third call; clearing the mode then keeps it from
        // starting again.
        if (--mem.restartDelay != 0) return;
        ch.effectMode = EffectMode::None;
        startNote(p, channel);
        return;
    case EffectMode::PortamentoVolumeSlide:
        portamentoStep(p, ch);
        // The volume is set without setVolume's test for a change, so a ramp is set up on every
        // tick, even at a limit.
        ch.volume = volumeSum(ch.volume, mem.portamentoVolumeStep);
        applyVolume(p, ch.volume);
        return;
    case EffectMode::VibratoVolumeSlide:
        vibratoStep(p, ch);
        ch.volume = volumeSum(ch.volume, mem.vibratoVolumeStep);
        applyVolume(p, ch.volume);
        return;
    case EffectMode::Tremolo: tremoloStep(p, ch); return;
    case EffectMode::NoteCut:
        if (--mem.cutCount != 0) return;
        // The rate has to be written before the ramp starts, as rampTo uses whatever rate the
        // voice has.
        setRegister8(p, R::kRampRate, R::kCutRamp);
        rampTo(p, kFloorLevel);
        // Recording the silence lets a later volume effect see a change and raise the voice again.
        ch.volume = 0;
        return;
    case EffectMode::Retrigger:
        if (--mem.retriggerCount != 0) return;
        startNote(p, channel);
        // Reloading the count repeats the start every interval, each time on the channel's other
        // voice.
        mem.retriggerCount = mem.retriggerInterval;
        return;
    // A pending offset has nothing to do on a tick; it waits for startNote.
    case EffectMode::SampleOffsetPending:
    case EffectMode::None: return;
    }
}

}  // namespace music
