// The card's frames under the full rules: a voice's block is cut into plain
// runs, handed to the mixing path, and the frames between them, where an
// address boundary or a ramp limit is met, are done one at a time here.
#include <algorithm>

#include "pc/gf1_mix.h"

namespace pc::gf1mix {
namespace {

// The address engine's next position, modulo 2^29, and whether it crosses
// the boundary of the current direction (strictly beyond end or start).
struct Step {
    std::uint32_t next;
    bool crossed;
};

inline Step addressStep(std::uint32_t position, bool decreasing, std::uint32_t increment, std::uint32_t start,
                        std::uint32_t end) {
    const std::uint32_t next = (decreasing ? position - increment : position + increment) & kPositionMask;
    return {next, decreasing ? next < start : next > end};
}

// One frame of a moving voice. A loop keeps the overshoot; a voice without
// loop (or rollover) stops and keeps its last position inside the boundary.
inline void advanceAddress(std::uint32_t& position, VoiceControl& control, bool rollover, std::uint32_t increment,
                           std::uint32_t start, std::uint32_t end) {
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

// A voice's registers unpacked for rendering a block. The two controls are
// the voice's own, changed in place; the rest is stored back at the end.
struct VoiceState {
    VoiceState(Gf1Voice& voice, unsigned index)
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

    void store(Gf1Voice& voice) const {
        voice.position = position;
        voice.volume = static_cast<std::uint16_t>(volume);
    }

    // Frames, up to `limit`, whose address step stays inside the boundary (it
    // cannot wrap there: the boundary lies below 2^29 and above 0). Most
    // blocks end before the boundary, which a multiplication tells.
    unsigned plainAddressFrames(unsigned limit) const {
        if (!control.decreasing ? position > end : position < start) return 0;
        const std::uint32_t room = !control.decreasing ? end - position : position - start;
        if (std::uint64_t{limit} * increment <= room) return limit;
        return std::min(limit, room / increment);  // increment > 0 here
    }

    // Ramp steps (at scale 0, one per frame) that stay inside [low, high].
    unsigned plainRampSteps() const {
        constexpr unsigned kUnbounded = ~0u;
        if (!ramp.decreasing) {
            if (volume > high) return 0;
            return step == 0 ? kUnbounded : static_cast<unsigned>((high - volume) / step);
        }
        if (volume < low) return 0;
        return step == 0 ? kUnbounded : static_cast<unsigned>((volume - low) / step);
    }

    VoiceControl& control;
    RampControl& ramp;
    std::uint32_t position;
    int volume;
    std::uint32_t increment;
    std::uint32_t start;
    std::uint32_t end;
    int attenuationLeft;
    int attenuationRight;
    int step;
    unsigned scale;
    int low;
    int high;
    unsigned voiceIndex;
};

// Which frames of a run step the ramp: firstDue, then every period-th.
struct RampSchedule {
    unsigned firstDue = 0;
    unsigned period = 1;
};

// One frame under the full rules: output, then the address engine, then the
// ramp engine (on the frames its rate scale selects).
template <bool SixteenBit>
void fullFrame(Block& b, VoiceState& s, unsigned frame, unsigned counter) {
    const std::int32_t y = interpolate<SixteenBit>(b.dram, s.position);
    b.left[frame] += applyGain(y, sideGain(s.volume, s.attenuationLeft));
    b.right[frame] += applyGain(y, sideGain(s.volume, s.attenuationRight));
    if (s.control.moving()) advanceAddress(s.position, s.control, s.ramp.rollover, s.increment, s.start, s.end);
    if (s.ramp.running() && rampStepDue(s.scale, counter, s.voiceIndex))
        stepRamp(s.volume, s.ramp, s.step, s.low, s.high);
}

// A voice that neither moves nor ramps adds the same to every frame of its
// run: over the whole block that is one addition to the block's constant.
template <bool SixteenBit>
void constantRun(Block& b, const VoiceState& s, unsigned first, unsigned frames) {
    const std::int32_t y = interpolate<SixteenBit>(b.dram, s.position);
    const std::int32_t l = applyGain(y, sideGain(s.volume, s.attenuationLeft));
    const std::int32_t r = applyGain(y, sideGain(s.volume, s.attenuationRight));
    if (first == 0 && frames == b.frames) {
        b.constantLeft += l;
        b.constantRight += r;
        return;
    }
    for (unsigned i = first; i < first + frames; ++i) {
        b.left[i] += l;
        b.right[i] += r;
    }
}

// The block is cut into runs in which no address boundary is crossed and no
// ramp limit reached: there the address only adds its increment and the
// volume its step on the frames the rate scale selects. The frame that ends a
// run goes through the full rules in `fullFrame`.
template <bool SixteenBit>
void renderVoiceAs(Block& b, const Mixer& mixer, Gf1Voice& voice, unsigned index) {
    VoiceState s{voice, index};
    if (!s.control.moving() && s.control.irqEnable &&
        addressStep(s.position, s.control.decreasing, s.increment, s.start, s.end).crossed) {
        // A stopped voice still tests its boundary every frame: the IRQ is raised again.
        s.control.irqPending = true;
    }
    unsigned i = 0;
    while (i < b.frames) {
        const unsigned counter = (b.frameCounter + i) & 0x1FF;
        const bool moving = s.control.moving();
        const bool ramping = s.ramp.running();
        std::uint64_t length = b.frames - i;
        if (moving) length = s.plainAddressFrames(static_cast<unsigned>(length));
        RampSchedule schedule;
        if (ramping) {
            schedule.period = 1u << (3 * s.scale);
            schedule.firstDue = s.scale == 0 ? 0 : framesUntilRampStep(s.scale, counter, index);
            // The run ends before the due frame whose step would reach the limit.
            length = std::min<std::uint64_t>(length,
                                             schedule.firstDue + std::uint64_t{s.plainRampSteps()} * schedule.period);
        }
        if (length == 0) {
            fullFrame<SixteenBit>(b, s, i, counter);
            ++i;
            continue;
        }
        const auto frames = static_cast<unsigned>(length);
        if (!moving && !ramping) {
            constantRun<SixteenBit>(b, s, i, frames);
        } else {
            // Inside a run the position neither wraps nor crosses, so a
            // decreasing step is the same as adding its two's complement.
            PlainRun run{b.dram,
                         b.left.data() + i,
                         b.right.data() + i,
                         frames,
                         moving,
                         ramping,
                         s.position,
                         s.control.decreasing ? 0u - s.increment : s.increment,
                         s.volume,
                         s.ramp.decreasing ? -s.step : s.step,
                         s.attenuationLeft,
                         s.attenuationRight,
                         schedule.firstDue,
                         schedule.period};
            SixteenBit ? mixer.run16(run) : mixer.run8(run);
            s.position = run.position;
            s.volume = run.volume;
        }
        i += frames;
    }
    s.store(voice);
}

}  // namespace

void renderVoice(Block& block, const Mixer& mixer, Gf1Voice& voice, unsigned index) {
    if (!voice.control.moving() && !voice.rampControl.running() && !voice.control.irqEnable) {
        // Parked: the same sample at the same gains on every frame, and no register changes.
        const std::int32_t y = voice.control.sixteenBit ? interpolate16(block.dram, voice.position)
                                                        : interpolate8(block.dram, voice.position);
        const int pan = voice.pan & 15;
        block.constantLeft += applyGain(y, sideGain(voice.volume, kPanAttenuation[pan]));
        block.constantRight += applyGain(y, sideGain(voice.volume, kPanAttenuation[15 - pan]));
        return;
    }
    if (voice.control.sixteenBit) {
        renderVoiceAs<true>(block, mixer, voice, index);
    } else {
        renderVoiceAs<false>(block, mixer, voice, index);
    }
}

}  // namespace pc::gf1mix
