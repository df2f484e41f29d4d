// The GF1 card: register protocol, frame clock and the per-frame synthesis.
#include "pc/gf1.h"

#include <algorithm>
#include <cstring>

// The frame loop uses SSE2 on x86-64 (which always has it); elsewhere the
// same integer arithmetic runs scalar, with the same results.
#if defined(__SSE2__) && defined(__x86_64__)
#define ODDBALL_GF1_SSE2 1
#else
#define ODDBALL_GF1_SSE2 0
#endif

#if ODDBALL_GF1_SSE2
#include <emmintrin.h>
#endif

namespace pc {
namespace {

// Port offsets from the base.
constexpr std::uint16_t kMixControlPort = 0x000;
constexpr std::uint16_t kIrqStatusPort = 0x006;
constexpr std::uint16_t kTimerControlPort = 0x008;
constexpr std::uint16_t kTimerDataPort = 0x009;
constexpr std::uint16_t kIrqDmaLatchPort = 0x00B;
constexpr std::uint16_t kRegisterControlPort = 0x00F;
constexpr std::uint16_t kMidiControlPort = 0x100;
constexpr std::uint16_t kVoiceSelectPort = 0x102;
constexpr std::uint16_t kRegisterSelectPort = 0x103;
constexpr std::uint16_t kDataLowPort = 0x104;
constexpr std::uint16_t kDataHighPort = 0x105;
constexpr std::uint16_t kDramDataPort = 0x107;

// Register numbers. Voice registers are written as 00h..0Fh and read as the
// same number + 80h; the globals answer to both numbers (bits 6..0 decoded).
constexpr std::uint8_t kVoiceControl = 0x00;
constexpr std::uint8_t kFrequency = 0x01;
constexpr std::uint8_t kStartHigh = 0x02;
constexpr std::uint8_t kStartLow = 0x03;
constexpr std::uint8_t kEndHigh = 0x04;
constexpr std::uint8_t kEndLow = 0x05;
constexpr std::uint8_t kRampRate = 0x06;
constexpr std::uint8_t kRampStart = 0x07;
constexpr std::uint8_t kRampEnd = 0x08;
constexpr std::uint8_t kVolume = 0x09;
constexpr std::uint8_t kPositionHigh = 0x0A;
constexpr std::uint8_t kPositionLow = 0x0B;
constexpr std::uint8_t kPan = 0x0C;
constexpr std::uint8_t kRampControl = 0x0D;
constexpr std::uint8_t kActiveVoices = 0x0E;
constexpr std::uint8_t kIrqSource = 0x0F;  // read number 8Fh only
constexpr std::uint8_t kReadBit = 0x80;

constexpr std::uint8_t kDmaControl = 0x41;
constexpr std::uint8_t kDmaAddress = 0x42;
constexpr std::uint8_t kDramAddressLow = 0x43;
constexpr std::uint8_t kDramAddressHigh = 0x44;
constexpr std::uint8_t kTimerControl = 0x45;
constexpr std::uint8_t kTimerCount1 = 0x46;
constexpr std::uint8_t kTimerCount2 = 0x47;
constexpr std::uint8_t kSamplingRate = 0x48;
constexpr std::uint8_t kSamplingControl = 0x49;
constexpr std::uint8_t kJoystickTrim = 0x4B;
constexpr std::uint8_t kReset = 0x4C;

constexpr bool isGlobal(std::uint8_t reg) {
    const std::uint8_t r = reg & 0x7F;
    return r >= kDmaControl && r <= kReset;
}
constexpr bool isVoiceWrite(std::uint8_t reg) { return reg < 0x10; }
constexpr bool isVoiceRead(std::uint8_t reg) { return reg >= kReadBit && reg < kReadBit + 0x10; }

// Positions are 20.9 fixed point: 20 address bits, 9 fraction bits.
constexpr std::uint32_t kPositionMask = (1u << 29) - 1;
constexpr std::uint32_t kAddressMask = Gf1::kDramBytes - 1;
constexpr std::uint32_t kLimitMask = 0x1FFFFFE0;  // start and end keep 4 of the fraction bits
constexpr int kVolumeMask = 0xFFF;

// Per-side attenuation T[pan] in volume units (256 = 6 dB). Index 15 mutes
// the side; 4096 takes any volume below 0, which is the muted level.
constexpr std::array<int, 16> kPanAttenuation = {0,   32,  64,  96,  128, 144, 192, 224,
                                                 256, 336, 400, 480, 608, 736, 1024, 4096};

// The linear gain of a 12-bit volume V = e * 256 + m is (256 + m) * 2^(e - 24):
// a sample y contributes floor(y * (256 + m) / 2^(24 - e)), which is the same
// as floor(y * ((256 + m) << e) / 2^24), so the table holds (256 + m) << e.
constexpr std::array<std::int32_t, 4096> makeGainTable() {
    std::array<std::int32_t, 4096> table{};
    for (int v = 0; v < 4096; ++v) table[v] = (256 + (v & 0xFF)) << (v >> 8);
    return table;
}
constexpr std::array<std::int32_t, 4096> kGain = makeGainTable();

// A side whose attenuated volume falls below 0 plays at volume 0: 2^-16, not 0.
inline std::int32_t sideGain(int volume, int attenuation) { return kGain[std::max(volume - attenuation, 0)]; }

inline std::int32_t applyGain(std::int32_t sample, std::int32_t gain) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(sample) * gain) >> 24);  // arithmetic: floor
}

// The sample at a position, interpolated between the byte at the integer
// address k and the one at k + 1 (always the next higher address) with the
// top 8 of the 9 fraction bits: y = floor(s[k](256-f)/256) + floor(s[k+1]f/256).
inline std::int32_t interpolate8(const std::uint8_t* dram, std::uint32_t position) {
    const std::uint32_t k = position >> 9;
    const std::int32_t f = static_cast<std::int32_t>((position >> 1) & 0xFF);
    const std::int32_t s0 = static_cast<std::int8_t>(dram[k]);
    const std::int32_t s1 = static_cast<std::int8_t>(dram[(k + 1) & kAddressMask]);
    // An 8-bit sample is the high byte of a 16-bit one, so both products are exact.
    return s0 * (256 - f) + s1 * f;
}

// 16-bit samples: the address counts samples; sample A lies at byte
// (A & C0000h) | ((A & 1FFFFh) << 1), low byte first, so a stream stays in
// its 256 KiB bank.
inline std::int32_t sample16(const std::uint8_t* dram, std::uint32_t address) {
    const std::uint32_t at = (address & 0xC0000) | ((address & 0x1FFFF) << 1);
    return static_cast<std::int16_t>(dram[at] | dram[at + 1] << 8);
}

inline std::int32_t interpolate16(const std::uint8_t* dram, std::uint32_t position) {
    const std::uint32_t k = position >> 9;
    const std::int32_t f = static_cast<std::int32_t>((position >> 1) & 0xFF);
    const std::int32_t s0 = sample16(dram, k);
    const std::int32_t s1 = sample16(dram, (k + 1) & kAddressMask);
    return ((s0 * (256 - f)) >> 8) + ((s1 * f) >> 8);
}

template <bool SixteenBit>
inline std::int32_t interpolate(const std::uint8_t* dram, std::uint32_t position) {
    if constexpr (SixteenBit) {
        return interpolate16(dram, position);
    } else {
        return interpolate8(dram, position);
    }
}

// The address engine's next position, modulo 2^29, and whether it crosses
// the boundary of the current direction (strictly beyond end or start).
struct Step {
    std::uint32_t next;
    bool crossed;
};

inline Step addressStep(std::uint32_t position, bool decreasing, std::uint32_t increment,
                        std::uint32_t start, std::uint32_t end) {
    const std::uint32_t next = (decreasing ? position - increment : position + increment) & kPositionMask;
    return {next, decreasing ? next < start : next > end};
}

// One frame of a moving voice. A loop keeps the overshoot; a voice without
// loop (or rollover) stops and keeps its last position inside the boundary.
inline void advanceAddress(std::uint32_t& position, VoiceControl& control, bool rollover,
                           std::uint32_t increment, std::uint32_t start, std::uint32_t end) {
    const Step step = addressStep(position, control.decreasing, increment, start, end);
    if (!step.crossed) {
        position = step.next;
        return;
    }
    if (control.irqEnable) control.irqPending = true;
    if (control.loop) {
        if (!control.decreasing) {
            const std::uint32_t over = step.next - end;
            position = control.bidirectional ? end - over : start + over;
        } else {
            const std::uint32_t over = start - step.next;
            position = control.bidirectional ? start + over : end - over;
        }
        if (control.bidirectional) control.decreasing = !control.decreasing;
        position &= kPositionMask;
    } else if (rollover) {
        position = step.next;
    } else {
        control.stopped = true;
    }
}

// Whether a ramp at `scale` steps on this frame. Scale 0 steps every frame;
// the others compare the 9-bit frame counter with the inverted voice number,
// so voices step on different frames: every 8th (scale 1), 64th (scale 2) or
// 512th (scale 3) frame.
inline bool rampStepDue(unsigned scale, unsigned counter, unsigned voice) {
    const unsigned slot = ~voice;
    switch (scale) {
        case 0: return true;
        case 1: return (counter & 7) == (slot & 7);
        case 2: return (counter & 31) == (slot & 31) && (counter & 0x20) != 0;
        default: return (counter & 31) == (slot & 31) && (counter & 0x1E0) == 0x1E0;
    }
}

// Frames from counter value `counter` until the next frame on which a ramp at
// `scale` (1..3) steps: the first counter value that `rampStepDue` accepts.
inline unsigned framesUntilRampStep(unsigned scale, unsigned counter, unsigned voice) {
    const unsigned slot = ~voice;
    switch (scale) {
        case 1: return ((slot & 7) - counter) & 7;
        case 2: return (((slot & 31) | 0x20) - counter) & 63;
        default: return (((slot & 31) | 0x1E0) - counter) & 0x1FF;
    }
}

// One applied ramp step: the volume moves by `step` modulo 4096. Beyond a
// limit (strictly) a looping ramp keeps the overshoot; otherwise it stops and
// the volume keeps its last in-range value.
inline void stepRamp(int& volume, RampControl& ramp, int step, int low, int high) {
    const int next = (ramp.decreasing ? volume - step : volume + step) & kVolumeMask;
    const bool reached = ramp.decreasing ? next < low : next > high;
    if (!reached) {
        volume = next;
        return;
    }
    if (ramp.irqEnable) ramp.irqPending = true;
    if (ramp.loop) {
        if (!ramp.decreasing) {
            volume = ramp.bidirectional ? high - (next - high) : low + (next - high);
        } else {
            volume = ramp.bidirectional ? low + (low - next) : high - (low - next);
        }
        if (ramp.bidirectional) ramp.decreasing = !ramp.decreasing;
        volume &= kVolumeMask;
    } else {
        ramp.stopped = true;
    }
}

inline std::int16_t saturate16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

}  // namespace

VoiceControl VoiceControl::fromByte(std::uint8_t value) {
    VoiceControl c;
    c.stopped = (value & 0x01) != 0;
    c.stop = (value & 0x02) != 0;
    c.sixteenBit = (value & 0x04) != 0;
    c.loop = (value & 0x08) != 0;
    c.bidirectional = (value & 0x10) != 0;
    c.irqEnable = (value & 0x20) != 0;
    c.decreasing = (value & 0x40) != 0;
    // A written 1 sets the pending bit only together with the enable.
    c.irqPending = (value & 0x80) != 0 && c.irqEnable;
    return c;
}

std::uint8_t VoiceControl::toByte() const {
    return static_cast<std::uint8_t>(stopped | stop << 1 | sixteenBit << 2 | loop << 3 | bidirectional << 4 |
                                     irqEnable << 5 | decreasing << 6 | irqPending << 7);
}

RampControl RampControl::fromByte(std::uint8_t value) {
    RampControl c;
    c.stopped = (value & 0x01) != 0;
    c.stop = (value & 0x02) != 0;
    c.rollover = (value & 0x04) != 0;
    c.loop = (value & 0x08) != 0;
    c.bidirectional = (value & 0x10) != 0;
    c.irqEnable = (value & 0x20) != 0;
    c.decreasing = (value & 0x40) != 0;
    c.irqPending = (value & 0x80) != 0 && c.irqEnable;
    return c;
}

std::uint8_t RampControl::toByte() const {
    return static_cast<std::uint8_t>(stopped | stop << 1 | rollover << 2 | loop << 3 | bidirectional << 4 |
                                     irqEnable << 5 | decreasing << 6 | irqPending << 7);
}

Gf1::Gf1(std::uint16_t base) : base_(base), dram_(kDramBytes + 1, 0) {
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
        case kRegisterSelectPort: return registerSelect_;
        case kDataLowPort:
            return isWideRegister(registerSelect_) ? static_cast<std::uint8_t>(readWideRegister(registerSelect_))
                                                   : 0xFF;
        case kDataHighPort:
            return isWideRegister(registerSelect_)
                       ? static_cast<std::uint8_t>(readWideRegister(registerSelect_) >> 8)
                       : readNarrowRegister(registerSelect_);
        case kDramDataPort: return reset_.run ? dram_[dramAddress_] : 0xFF;
        default: return 0xFF;  // write-only (mix control) or not emulated
    }
}

void Gf1::out8(std::uint16_t port, std::uint8_t value, Time now) {
    catchUp(now);
    switch (static_cast<std::uint16_t>(port - base_)) {
        case kMixControlPort: mix_.latch = value; break;
        case kVoiceSelectPort: voiceSelect_ = value & (kVoices - 1); break;
        case kRegisterSelectPort: registerSelect_ = value; break;
        case kDataLowPort: dataLow_ = value; break;  // latched; P+105h performs the write
        case kDataHighPort:
            writeRegister(registerSelect_,
                          isWideRegister(registerSelect_) ? static_cast<std::uint16_t>(value << 8 | dataLow_) : value);
            break;
        case kDramDataPort:
            if (reset_.run) {
                dram_[dramAddress_] = value;
                if (dramAddress_ == 0) dram_[kDramBytes] = value;  // the copy that follows the top byte
            }
            break;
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
            case kDramAddressLow: dramAddress_ = (dramAddress_ & 0xF0000) | value; break;
            case kDramAddressHigh: dramAddress_ = (dramAddress_ & 0x0FFFF) | (byte & 0x0Fu) << 16; break;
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
            case kReset:
                return static_cast<std::uint8_t>(reset_.run | reset_.dacEnable << 1 | reset_.irqEnable << 2);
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
    reset_.run = (value & 0x01) != 0;
    reset_.dacEnable = reset_.run && (value & 0x02) != 0;
    reset_.irqEnable = reset_.run && (value & 0x04) != 0;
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
            segments_[segmentCount_++] = {out_.size(), rateHz()};
        } else {
            // More rate changes than stretches between two drains: the last
            // stretch absorbs the frames (never happens with one change per run).
            segments_[kMaxRateSegments - 1].endSample = out_.size();
        }
    }
    activeVoices_ = n;
    origin_ = lastAccess_;
    framesSinceOrigin_ = 0;
    nextFrameDue_ = frameTime(1);
}

// Wavetable (bit 5) and ramp (bit 6) IRQs of any voice, when the master IRQ
// enable is on. Reading clears nothing.
std::uint8_t Gf1::irqStatus() const {
    if (!reset_.irqEnable) return 0;
    std::uint8_t status = 0;
    for (const Gf1Voice& v : voices_) {
        if (v.control.irqPending) status |= 0x20;
        if (v.rampControl.irqPending) status |= 0x40;
    }
    return status;
}

// The first voice with a pending IRQ: its number, bit 5 set, bit 6 = 0 for a
// ramp IRQ, bit 7 = 0 for a wavetable IRQ; the read clears both.
std::uint8_t Gf1::irqSource() {
    for (unsigned i = 0; i < kVoices; ++i) {
        Gf1Voice& v = voices_[i];
        if (!v.control.irqPending && !v.rampControl.irqPending) continue;
        const std::uint8_t source =
            static_cast<std::uint8_t>(i | 0x20 | (v.rampControl.irqPending ? 0 : 0x40) | (v.control.irqPending ? 0 : 0x80));
        v.control.irqPending = false;
        v.rampControl.irqPending = false;
        return source;
    }
    return 0xE0;
}

void Gf1::catchUp(Time now) {
    if (now < lastAccess_) return;  // time never runs back; an earlier stamp renders nothing
    lastAccess_ = now;
    if (now < nextFrameDue_) return;  // most accesses: no frame due, no division
    const std::uint64_t due = periodicEventsUntil(origin_, now, activeVoices_, kClockPerVoiceHz);
    if (due > framesSinceOrigin_) {
        renderFrames(due - framesSinceOrigin_);
        framesSinceOrigin_ = due;
    }
    nextFrameDue_ = frameTime(1);
}

void Gf1::renderUntil(Time now, AudioSink& sink) {
    catchUp(now);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < segmentCount_; ++i) {
        const RateSegment& s = segments_[i];
        if (s.endSample > begin) sink.audioFrames({out_.data() + begin, s.endSample - begin}, s.rateHz);
        begin = s.endSample;
    }
    if (out_.size() > begin) sink.audioFrames({out_.data() + begin, out_.size() - begin}, rateHz());
    out_.clear();
    segmentCount_ = 0;
}

void Gf1::renderFrames(std::uint64_t count) {
    framesRendered_ += count;
    while (count > 0) {
        const unsigned frames = static_cast<unsigned>(std::min<std::uint64_t>(count, kBlockFrames));
        renderBlock(frames);
        count -= frames;
    }
}

// Frames are independent between voices except for the sums, so the block is
// rendered voice by voice into wide accumulators (one per side), then
// saturated frame by frame.
void Gf1::renderBlock(unsigned frames) {
    const std::size_t at = out_.size();
    out_.resize(at + 2 * std::size_t{frames});  // within the reserve unless nobody drains
    std::int16_t* out = out_.data() + at;
    if (!reset_.run) {
        std::fill(out, out + 2 * frames, std::int16_t{0});  // held in reset: silence, nothing moves
        return;
    }
    std::fill(left_.begin(), left_.begin() + frames, 0);
    std::fill(right_.begin(), right_.begin() + frames, 0);
    for (unsigned i = 0; i < activeVoices_; ++i) {
        Gf1Voice& v = voices_[i];
        if (v.control.sixteenBit) {
            renderVoice<true>(v, i, frames);
        } else {
            renderVoice<false>(v, i, frames);
        }
    }
    frameCounter_ = static_cast<std::uint16_t>((frameCounter_ + frames) & 0x1FF);
    if (!reset_.dacEnable || mix_.lineOutDisabled()) {
        std::fill(out, out + 2 * frames, std::int16_t{0});
        return;
    }
    for (unsigned i = 0; i < frames; ++i) {
        out[2 * i] = saturate16(left_[i]);
        out[2 * i + 1] = saturate16(right_[i]);
    }
}

// One voice over a block: each frame adds the interpolated sample at the
// current position times each side's gain, then moves the address, then the
// volume. Stopped voices still sound.
//
// The block is cut into runs in which no address boundary is crossed and no
// ramp limit reached: there the address only adds its increment and the
// volume its step on the frames the rate scale selects, which `plainRun` does
// without tests. The frame that ends a run goes through the full rules in
// `fullFrame`.
template <bool SixteenBit>
void Gf1::renderVoice(Gf1Voice& voice, unsigned index, unsigned frames) {
    VoiceState s{voice, index};
    if (!s.control.moving() && s.control.irqEnable &&
        addressStep(s.position, s.control.decreasing, s.increment, s.start, s.end).crossed) {
        // A stopped voice still tests its boundary every frame: the IRQ is raised again.
        s.control.irqPending = true;
    }
    unsigned i = 0;
    while (i < frames) {
        const unsigned counter = (frameCounter_ + i) & 0x1FF;
        const bool moving = s.control.moving();
        const bool ramping = s.ramp.running();
        std::uint64_t run = frames - i;
        if (moving) run = std::min<std::uint64_t>(run, s.plainAddressFrames());
        RampSchedule schedule;
        if (ramping) {
            schedule.period = 1u << (3 * s.scale);
            schedule.firstDue = s.scale == 0 ? 0 : framesUntilRampStep(s.scale, counter, index);
            // The run ends before the due frame whose step would reach the limit.
            run = std::min<std::uint64_t>(run, schedule.firstDue + std::uint64_t{s.plainRampSteps()} * schedule.period);
        }
        if (run == 0) {
            fullFrame<SixteenBit>(s, i, counter);
            ++i;
            continue;
        }
        const auto length = static_cast<unsigned>(run);
        if (moving) {
            if (ramping) {
                plainRun<SixteenBit, true, true>(s, i, length, schedule);
            } else {
                plainRun<SixteenBit, true, false>(s, i, length, schedule);
            }
        } else {
            if (ramping) {
                plainRun<SixteenBit, false, true>(s, i, length, schedule);
            } else {
                plainRun<SixteenBit, false, false>(s, i, length, schedule);
            }
        }
        i += length;
    }
    s.store(voice);
}

Gf1::VoiceState::VoiceState(const Gf1Voice& voice, unsigned index)
    : control(voice.control),
      ramp(voice.rampControl),
      position(voice.position),
      volume(voice.volume),
      increment(voice.frequency >> 1u),
      start(voice.start & kLimitMask),
      end(voice.end & kLimitMask),
      attenuationLeft(kPanAttenuation[voice.pan & 15]),
      attenuationRight(kPanAttenuation[15 - (voice.pan & 15)]),
      step(voice.rampRate.step),
      scale(voice.rampRate.scale),
      low(voice.rampStart << 4),
      high(voice.rampEnd << 4),
      voiceIndex(index) {}

void Gf1::VoiceState::store(Gf1Voice& voice) const {
    voice.control = control;
    voice.rampControl = ramp;
    voice.position = position;
    voice.volume = static_cast<std::uint16_t>(volume);
}

// Frames whose address step stays inside the boundary (it cannot wrap there:
// the boundary lies below 2^29 and above 0).
unsigned Gf1::VoiceState::plainAddressFrames() const {
    constexpr unsigned kUnbounded = ~0u;
    if (!control.decreasing) {
        if (position > end) return 0;
        return increment == 0 ? kUnbounded : static_cast<unsigned>(std::min<std::uint32_t>((end - position) / increment, kUnbounded));
    }
    if (position < start) return 0;
    return increment == 0 ? kUnbounded : (position - start) / increment;
}

// Ramp steps (at scale 0, one per frame) that stay inside [low, high].
unsigned Gf1::VoiceState::plainRampSteps() const {
    constexpr unsigned kUnbounded = ~0u;
    if (!ramp.decreasing) {
        if (volume > high) return 0;
        return step == 0 ? kUnbounded : static_cast<unsigned>((high - volume) / step);
    }
    if (volume < low) return 0;
    return step == 0 ? kUnbounded : static_cast<unsigned>((volume - low) / step);
}

template <bool SixteenBit, bool Moving, bool Ramping>
void Gf1::plainRun(VoiceState& s, unsigned first, unsigned frames, RampSchedule schedule) {
    const std::uint8_t* dram = dram_.data();
    std::int32_t* accLeft = left_.data() + first;
    std::int32_t* accRight = right_.data() + first;
    if constexpr (!Moving && !Ramping) {
        const std::int32_t y = interpolate<SixteenBit>(dram, s.position);
        const std::int32_t l = applyGain(y, sideGain(s.volume, s.attenuationLeft));
        const std::int32_t r = applyGain(y, sideGain(s.volume, s.attenuationRight));
        for (unsigned i = 0; i < frames; ++i) {
            accLeft[i] += l;
            accRight[i] += r;
        }
        return;
    }
    // Inside a run the position neither wraps nor crosses, so a decreasing
    // step is the same as adding its two's complement.
    const std::uint32_t increment = s.control.decreasing ? 0u - s.increment : s.increment;
    const int volumeStep = s.ramp.decreasing ? -s.step : s.step;
    unsigned i = 0;
#if ODDBALL_GF1_SSE2
    if constexpr (!SixteenBit) i = mixRun8<Moving, Ramping>(s, first, frames, schedule);
#endif
    std::uint32_t position = s.position;
    int volume = s.volume;
    std::int32_t left = sideGain(volume, s.attenuationLeft);
    std::int32_t right = sideGain(volume, s.attenuationRight);
    for (; i < frames; ++i) {
        const std::int32_t y = interpolate<SixteenBit>(dram, position);
        accLeft[i] += applyGain(y, left);
        accRight[i] += applyGain(y, right);
        if constexpr (Moving) position += increment;
        if constexpr (Ramping) {
            if (i == schedule.firstDue) {
                volume += volumeStep;
                left = sideGain(volume, s.attenuationLeft);
                right = sideGain(volume, s.attenuationRight);
                schedule.firstDue += schedule.period;
            }
        }
    }
    s.position = position;
    s.volume = volume;
}

#if ODDBALL_GF1_SSE2
namespace {

// Four frames of 8-bit interpolation: `pairs` holds the bytes s[k], s[k+1] of
// each frame, `position` the four positions. Each 32-bit lane of the weights
// is (f << 16) | (256 - f), so one multiply-add gives s[k](256-f) + s[k+1]f.
inline __m128i interpolate4(const std::uint16_t* pairs, __m128i position) {
    const __m128i f = _mm_and_si128(_mm_srli_epi32(position, 1), _mm_set1_epi32(0xFF));
    const __m128i weights = _mm_or_si128(_mm_slli_epi32(f, 16), _mm_sub_epi32(_mm_set1_epi32(256), f));
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs));
    const __m128i samples = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);  // sign-extended bytes
    return _mm_madd_epi16(samples, weights);
}

// The gain of four side volumes (already attenuated and at least 0) that share
// one exponent: y * (256 + m) fits 32 bits, then one arithmetic shift.
inline __m128i scale4(__m128i y, __m128i multiplier, int shift) {
    // y is within 16 bits, so its lane's low half times the multiplier is the product.
    return _mm_sra_epi32(_mm_madd_epi16(y, multiplier), _mm_cvtsi32_si128(shift));
}

inline void add4(std::int32_t* acc, __m128i v) {
    __m128i* p = reinterpret_cast<__m128i*>(acc);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), v));
}

// Side volumes of four frames of a ramp: max(V + j * step - attenuation, 0).
inline __m128i sideVolumes4(__m128i volumes, int attenuation) {
    const __m128i v = _mm_sub_epi32(volumes, _mm_set1_epi32(attenuation));
    return _mm_andnot_si128(_mm_cmplt_epi32(v, _mm_setzero_si128()), v);
}

// Adds four frames of one side whose volumes move with the ramp. Within a run
// the volume is monotonic, so the first and last lane bound the exponents.
inline void addRamped4(std::int32_t* acc, __m128i y, __m128i volumes) {
    const int first = _mm_cvtsi128_si32(volumes);
    const int last = _mm_cvtsi128_si32(_mm_shuffle_epi32(volumes, 0xFF));
    if ((first >> 8) == (last >> 8)) {
        const __m128i multiplier = _mm_add_epi32(_mm_and_si128(volumes, _mm_set1_epi32(0xFF)), _mm_set1_epi32(256));
        add4(acc, scale4(y, multiplier, 24 - (first >> 8)));
        return;
    }
    alignas(16) std::int32_t ys[4];
    alignas(16) std::int32_t vs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
    _mm_store_si128(reinterpret_cast<__m128i*>(vs), volumes);
    for (int j = 0; j < 4; ++j) acc[j] += applyGain(ys[j], kGain[vs[j]]);
}

}  // namespace

// The 8-bit run four frames at a time; does a multiple of 4 frames, moves
// the voice's position, volume and the schedule's next due frame past them,
// and returns how many it did, leaving the rest to the scalar loop.
template <bool Moving, bool Ramping>
unsigned Gf1::mixRun8(VoiceState& s, unsigned first, unsigned frames, RampSchedule& schedule) {
    const unsigned count = frames & ~3u;
    if (count == 0) return 0;
    const std::uint8_t* dram = dram_.data();
    const std::uint32_t increment = s.control.decreasing ? 0u - s.increment : s.increment;
    // The two neighbours of each frame, one 16-bit load each (the DRAM carries
    // a copy of byte 0 after its end for k + 1 at the top).
    std::uint32_t p = s.position;
#pragma GCC unroll 4
    for (unsigned i = 0; i < count; ++i) {
        std::memcpy(&pairs_[i], dram + (p >> 9), 2);
        if constexpr (Moving) p += increment;
    }
    const auto inc = static_cast<std::int32_t>(increment);
    __m128i position = _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(s.position)),
                                     Moving ? _mm_set_epi32(3 * inc, 2 * inc, inc, 0) : _mm_setzero_si128());
    const __m128i positionStep = _mm_set1_epi32(Moving ? 4 * inc : 0);
    std::int32_t* accLeft = left_.data() + first;
    std::int32_t* accRight = right_.data() + first;
    int volume = s.volume;
    struct SideGain {
        __m128i multiplier;
        int shift;
    };
    auto gainOf = [](int v, int attenuation) {
        const int a = std::max(v - attenuation, 0);
        return SideGain{_mm_set1_epi32(256 + (a & 0xFF)), 24 - (a >> 8)};
    };
    SideGain left = gainOf(volume, s.attenuationLeft);
    SideGain right = gainOf(volume, s.attenuationRight);
    if constexpr (Ramping) {
        const int step = s.ramp.decreasing ? -s.step : s.step;
        if (schedule.period == 1) {
            // A step every frame: lane j of a group plays V + j * step.
            __m128i volumes = _mm_add_epi32(_mm_set1_epi32(volume), _mm_set_epi32(3 * step, 2 * step, step, 0));
            const __m128i volumeStep = _mm_set1_epi32(4 * step);
            for (unsigned g = 0; g < count; g += 4) {
                const __m128i y = interpolate4(&pairs_[g], position);
                addRamped4(accLeft + g, y, sideVolumes4(volumes, s.attenuationLeft));
                addRamped4(accRight + g, y, sideVolumes4(volumes, s.attenuationRight));
                position = _mm_add_epi32(position, positionStep);
                volumes = _mm_add_epi32(volumes, volumeStep);
            }
            s.volume = volume + static_cast<int>(count) * step;
            schedule.firstDue += count;
        } else {
            // At most one step in a group of four: lanes after it play V + step.
            const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
            for (unsigned g = 0; g < count; g += 4) {
                const __m128i y = interpolate4(&pairs_[g], position);
                if (schedule.firstDue >= g + 4) {
                    add4(accLeft + g, scale4(y, left.multiplier, left.shift));
                    add4(accRight + g, scale4(y, right.multiplier, right.shift));
                } else {
                    const __m128i after = _mm_cmpgt_epi32(lanes, _mm_set1_epi32(static_cast<int>(schedule.firstDue - g)));
                    const __m128i volumes = _mm_add_epi32(_mm_set1_epi32(volume), _mm_and_si128(after, _mm_set1_epi32(step)));
                    addRamped4(accLeft + g, y, sideVolumes4(volumes, s.attenuationLeft));
                    addRamped4(accRight + g, y, sideVolumes4(volumes, s.attenuationRight));
                    volume += step;
                    schedule.firstDue += schedule.period;
                    left = gainOf(volume, s.attenuationLeft);
                    right = gainOf(volume, s.attenuationRight);
                }
                position = _mm_add_epi32(position, positionStep);
            }
            s.volume = volume;
        }
    } else {
        for (unsigned g = 0; g < count; g += 4) {
            const __m128i y = interpolate4(&pairs_[g], position);
            add4(accLeft + g, scale4(y, left.multiplier, left.shift));
            add4(accRight + g, scale4(y, right.multiplier, right.shift));
            position = _mm_add_epi32(position, positionStep);
        }
    }
    if constexpr (Moving) s.position = p;
    return count;
}
#endif

// One frame under the full rules: output, then the address engine, then the
// ramp engine (on the frames its rate scale selects).
template <bool SixteenBit>
void Gf1::fullFrame(VoiceState& s, unsigned frame, unsigned counter) {
    const std::int32_t y = interpolate<SixteenBit>(dram_.data(), s.position);
    left_[frame] += applyGain(y, sideGain(s.volume, s.attenuationLeft));
    right_[frame] += applyGain(y, sideGain(s.volume, s.attenuationRight));
    if (s.control.moving()) {
        advanceAddress(s.position, s.control, s.ramp.rollover, s.increment, s.start, s.end);
    }
    if (s.ramp.running() && rampStepDue(s.scale, counter, s.voiceIndex)) {
        stepRamp(s.volume, s.ramp, s.step, s.low, s.high);
    }
}

}  // namespace pc
