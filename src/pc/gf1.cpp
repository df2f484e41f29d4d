// The GF1 card: register protocol and frame clock. The synthesis of the
// frames is in gf1_render.cpp and the mixing paths (gf1_mix_*.cpp).
#include "pc/gf1.h"

#include <algorithm>

namespace pc {
namespace {

using namespace gf1;

constexpr bool isGlobal(std::uint8_t reg) {
    const std::uint8_t r = reg & 0x7F;
    return r >= kDmaControl && r <= kReset;
}
constexpr bool isVoiceWrite(std::uint8_t reg) { return reg < 0x10; }
constexpr bool isVoiceRead(std::uint8_t reg) { return reg >= kReadBit && reg < kReadBit + 0x10; }

}  // namespace

VoiceControl VoiceControl::fromByte(std::uint8_t value) {
    VoiceControl c;
    c.stopped = (value & kStoppedBit) != 0;
    c.stop = (value & kStopBit) != 0;
    c.sixteenBit = (value & kSixteenBitBit) != 0;
    c.loop = (value & kLoopBit) != 0;
    c.bidirectional = (value & kBidirectionalBit) != 0;
    c.irqEnable = (value & kIrqEnableBit) != 0;
    c.decreasing = (value & kDecreasingBit) != 0;
    // A written 1 sets the pending bit only together with the enable.
    c.irqPending = (value & kIrqPendingBit) != 0 && c.irqEnable;
    return c;
}

std::uint8_t VoiceControl::toByte() const {
    return static_cast<std::uint8_t>(stopped | stop << 1 | sixteenBit << 2 | loop << 3 | bidirectional << 4 |
                                     irqEnable << 5 | decreasing << 6 | irqPending << 7);
}

RampControl RampControl::fromByte(std::uint8_t value) {
    RampControl c;
    c.stopped = (value & kStoppedBit) != 0;
    c.stop = (value & kStopBit) != 0;
    c.rollover = (value & kRolloverBit) != 0;
    c.loop = (value & kLoopBit) != 0;
    c.bidirectional = (value & kBidirectionalBit) != 0;
    c.irqEnable = (value & kIrqEnableBit) != 0;
    c.decreasing = (value & kDecreasingBit) != 0;
    c.irqPending = (value & kIrqPendingBit) != 0 && c.irqEnable;
    return c;
}

std::uint8_t RampControl::toByte() const {
    return static_cast<std::uint8_t>(stopped | stop << 1 | rollover << 2 | loop << 3 | bidirectional << 4 |
                                     irqEnable << 5 | decreasing << 6 | irqPending << 7);
}

Gf1::Gf1(std::uint16_t base) : base_(base), dram_(kDramBytes + gf1mix::kDramPadding) {
    out_.reserve(2 * kReservedFrames);
}

bool Gf1::claims(std::uint16_t port) const {
    const std::uint16_t offset = static_cast<std::uint16_t>(port - base_);
    switch (offset) {
    case kMixControlPort:
    case kIrqStatusPort:
    case kTimerControlPort:
    case kTimerDataPort:
    case kIrqDmaLatchPort:
    case kRegisterControlPort: return true;
    default: return offset >= kMidiControlPort && offset <= kDramDataPort;
    }
}

std::uint8_t Gf1::in8(std::uint16_t port, Time now) {
    catchUp(now);
    switch (static_cast<std::uint16_t>(port - base_)) {
    case kIrqStatusPort: return irqStatus();
    case kVoiceSelectPort: return voiceSelect_;
    case kRegisterSelectPort: return registerSelect();
    case kDataLowPort:
        return isWideRegister(registerSelect()) ? static_cast<std::uint8_t>(readWideRegister(registerSelect())) : 0xFF;
    case kDataHighPort:
        return isWideRegister(registerSelect()) ? static_cast<std::uint8_t>(readWideRegister(registerSelect()) >> 8)
                                                : readNarrowRegister(registerSelect());
    case kDramDataPort: return reset_.run ? dram_[dramAddress()] : 0xFF;
    default: return 0xFF;  // write-only (mix control) or not emulated
    }
}

void Gf1::writeOtherPort(std::uint16_t offset, std::uint8_t value) {
    switch (offset) {
    case kMixControlPort: mix_.latch = value; break;
    case kVoiceSelectPort: voiceSelect_ = value & (kVoices - 1); break;
    case kDataLowPort: dataLow_ = value; break;  // latched; P+105h performs the write
    default: break;
    }
}

bool Gf1::isWideRegister(std::uint8_t reg) const {
    if (isGlobal(reg)) {
        const std::uint8_t r = reg & 0x7F;
        return r == kDmaAddress || r == kDramAddressLow;
    }
    if (!isVoiceWrite(reg) && !isVoiceRead(reg)) return false;
    const std::uint8_t r = reg & 0x0F;
    return (r >= kFrequency && r <= kEndLow) || (r >= kVolume && r <= kPositionLow);
}

void Gf1::writeRegister(std::uint8_t reg, std::uint16_t value) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    if (isGlobal(reg)) {
        switch (reg & 0x7F) {
        case kDmaControl: dmaControl_ = byte; break;
        case kDmaAddress: dmaAddress_ = value; break;
        case kDramAddressLow: dramAddressLow_ = value; break;
        case kDramAddressHigh: dramAddressHigh_ = (byte & 0x0Fu) << 16; break;
        case kTimerControl: timerControl_ = byte & 0x0C; break;
        case kTimerCount1: timerCount1_ = byte; break;
        case kTimerCount2: timerCount2_ = byte; break;
        case kSamplingRate: samplingRate_ = byte; break;
        case kSamplingControl: samplingControl_ = byte; break;
        case kJoystickTrim: joystickTrim_ = byte; break;
        case kReset: writeReset(byte); break;
        default: break;
        }
        return;
    }
    if (!isVoiceWrite(reg)) return;  // a read number, or nothing
    Gf1Voice& v = selectedVoice();
    switch (reg) {
    case kVoiceControl: v.control = VoiceControl::fromByte(byte); break;
    case kFrequency: v.frequency = value & 0xFFFE; break;
    case kStartHigh: v.start = (v.start & 0xFFFF) | (value & 0x1FFFu) << 16; break;
    case kStartLow: v.start = (v.start & ~0xFFFFu) | (value & 0xFFE0u); break;
    case kEndHigh: v.end = (v.end & 0xFFFF) | (value & 0x1FFFu) << 16; break;
    case kEndLow: v.end = (v.end & ~0xFFFFu) | (value & 0xFFE0u); break;
    case kRampRate: v.rampRate = RampRate::fromByte(byte); break;
    case kRampStart: v.rampStart = byte; break;
    case kRampEnd: v.rampEnd = byte; break;
    case kVolume: v.volume = value >> 4; break;
    case kPositionHigh: v.position = (v.position & 0xFFFF) | (value & 0x1FFFu) << 16; break;
    case kPositionLow: v.position = (v.position & ~0xFFFFu) | value; break;
    case kPan: v.pan = byte & 0x0F; break;
    case kRampControl: v.rampControl = RampControl::fromByte(byte); break;
    case kActiveVoices: setActiveVoices(byte); break;
    default: break;
    }
}

std::uint16_t Gf1::readWideRegister(std::uint8_t reg) const {
    if (!isVoiceRead(reg)) return 0xFFFF;  // the wide globals are write-only
    const Gf1Voice& v = voices_[voiceSelect_];
    // Bits a register does not store read back as 1.
    switch (reg & 0x0F) {
    case kFrequency: return static_cast<std::uint16_t>(v.frequency | 1);
    case kStartHigh: return static_cast<std::uint16_t>(0xE000 | v.start >> 16);
    case kStartLow: return static_cast<std::uint16_t>((v.start & 0xFFE0) | 0x1F);
    case kEndHigh: return static_cast<std::uint16_t>(0xE000 | v.end >> 16);
    case kEndLow: return static_cast<std::uint16_t>((v.end & 0xFFE0) | 0x1F);
    case kVolume: return static_cast<std::uint16_t>(v.volume << 4 | 0x0F);
    case kPositionHigh: return static_cast<std::uint16_t>(0xE000 | v.position >> 16);
    case kPositionLow: return static_cast<std::uint16_t>(v.position & 0xFFFF);
    default: return 0xFFFF;
    }
}

std::uint8_t Gf1::readNarrowRegister(std::uint8_t reg) {
    if (isGlobal(reg)) {
        switch (reg & 0x7F) {
        // Bit 6 of the DMA and sampling controls reads as the terminal-count
        // IRQ, which never comes (no transfers); the read acknowledges it.
        case kDmaControl: return dmaControl_ & 0xBF;
        case kSamplingControl: return samplingControl_ & 0xBF;
        case kTimerControl: return timerControl_;
        case kReset: return static_cast<std::uint8_t>(reset_.run | reset_.dacEnable << 1 | reset_.irqEnable << 2);
        default: return 0xFF;  // write-only
        }
    }
    if (!isVoiceRead(reg)) return 0xFF;
    const Gf1Voice& v = voices_[voiceSelect_];
    switch (reg & 0x0F) {
    case kVoiceControl: return v.control.toByte();
    case kRampRate: return v.rampRate.toByte();
    case kRampStart: return v.rampStart;
    case kRampEnd: return v.rampEnd;
    case kPan: return static_cast<std::uint8_t>(0xF0 | v.pan);
    case kRampControl: return v.rampControl.toByte();
    case kActiveVoices: return static_cast<std::uint8_t>(0xE0 | (activeVoices_ - 1));
    case kIrqSource: return irqSource();
    default: return 0xFF;
    }
}

// Bit 0 = 0 holds the chip in reset: the DAC and IRQ enables are forced off,
// DMA, timer and sampling controls and the frame counter are cleared. Voices
// and DRAM keep their contents.
void Gf1::writeReset(std::uint8_t value) {
    reset_.run = (value & kRun) != 0;
    reset_.dacEnable = reset_.run && (value & kDacEnable) != 0;
    reset_.irqEnable = reset_.run && (value & kIrqEnable) != 0;
    if (!reset_.run) {
        dmaControl_ = 0;
        timerControl_ = 0;
        samplingControl_ = 0;
        frameCounter_ = 0;
    }
}

// n = bits 4..0 + 1, at least 14. A new n restarts the frame count at this
// moment with the new rate (the frames due so far are already rendered).
void Gf1::setActiveVoices(std::uint8_t value) {
    const unsigned n = std::max<unsigned>((value & 0x1F) + 1u, kMinActiveVoices);
    if (n == activeVoices_) return;
    const std::size_t lastEnd = segmentCount_ == 0 ? 0 : segments_[segmentCount_ - 1].endSample;
    if (out_.size() > lastEnd) {
        if (segmentCount_ < kMaxRateSegments) {
            segments_[segmentCount_++] = {out_.size(), rate()};
        } else {
            // More rate changes than stretches between two drains: the last
            // stretch absorbs the frames (never happens with one change per run).
            segments_[kMaxRateSegments - 1].endSample = out_.size();
        }
    }
    activeVoices_ = n;
    frames_ = PeriodicClock(lastAccess_, n, kClockPerVoiceHz);
}

// Wavetable (bit 5) and ramp (bit 6) IRQs of any voice, when the master IRQ
// enable is on. Reading clears nothing.
std::uint8_t Gf1::irqStatus() const {
    if (!reset_.irqEnable) return 0;
    std::uint8_t status = 0;
    for (const Gf1Voice& v : voices_) {
        if (v.control.irqPending) status |= kWavetableIrq;
        if (v.rampControl.irqPending) status |= kRampIrq;
    }
    return status;
}

// The first voice with a pending IRQ: its number, bit 5 set, bit 6 = 0 for a
// ramp IRQ, bit 7 = 0 for a wavetable IRQ; the read clears both.
std::uint8_t Gf1::irqSource() {
    for (unsigned i = 0; i < kVoices; ++i) {
        Gf1Voice& v = voices_[i];
        if (!v.control.irqPending && !v.rampControl.irqPending) continue;
        const std::uint8_t source = static_cast<std::uint8_t>(i | 0x20 | (v.rampControl.irqPending ? 0 : 0x40) |
                                                              (v.control.irqPending ? 0 : 0x80));
        v.control.irqPending = false;
        v.rampControl.irqPending = false;
        return source;
    }
    return 0xE0;
}

void Gf1::renderDue(Time now) {
    const std::uint64_t rendered = frames_.count();
    frames_.advanceTo(now);
    renderFrames(frames_.count() - rendered);
}

void Gf1::renderUntil(Time now, AudioSink& sink) {
    catchUp(now);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < segmentCount_; ++i) {
        const RateSegment& s = segments_[i];
        if (s.endSample > begin) sink.audioFrames({out_.data() + begin, s.endSample - begin}, s.rate);
        begin = s.endSample;
    }
    if (out_.size() > begin) sink.audioFrames({out_.data() + begin, out_.size() - begin}, rate());
    out_.clear();
    segmentCount_ = 0;
}

void Gf1::renderFrames(std::uint64_t count) {
    framesRendered_ += count;
    while (count > 0) {
        const unsigned frames = static_cast<unsigned>(std::min<std::uint64_t>(count, gf1mix::kBlockFrames));
        renderBlock(frames);
        count -= frames;
    }
}

// Frames are independent between voices except for the sums, so the block is
// rendered voice by voice into wide accumulators (one per side), then
// saturated.
void Gf1::renderBlock(unsigned frames) {
    const std::size_t at = out_.size();
    out_.resize(at + 2 * std::size_t{frames});  // within the reserve unless nobody drains
    std::int16_t* out = out_.data() + at;
    if (!reset_.run) {
        std::fill(out, out + 2 * frames, std::int16_t{0});  // held in reset: silence, nothing moves
        return;
    }
    gf1mix::Block& b = block_;
    b.dram = dram_.get();
    b.frames = frames;
    b.frameCounter = frameCounter_;
    b.constantLeft = 0;
    b.constantRight = 0;
    std::fill(b.left.begin(), b.left.begin() + frames, 0);
    std::fill(b.right.begin(), b.right.begin() + frames, 0);
    for (unsigned i = 0; i < activeVoices_; ++i) gf1mix::renderVoice(b, *mixer_, voices_[i], i);
    frameCounter_ = static_cast<std::uint16_t>((frameCounter_ + frames) & 0x1FF);
    if (!reset_.dacEnable || mix_.lineOutDisabled()) {
        std::fill(out, out + 2 * frames, std::int16_t{0});
        return;
    }
    mixer_->saturate(b, out);
}

}  // namespace pc
