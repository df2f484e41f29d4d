// The VGA as the show uses it: the colour table (DAC) behind ports 3C7h, 3C8h
// and 3C9h, and the vertical retrace bit of the input status port 3DAh.
//
// Emulated: the 256-entry DAC with 6-bit components, separate read and write
// indices that move on after blue, and the retrace timing of mode 13h (25.175 MHz
// dot clock, 800 x 449 dots a frame, the k-th retrace (k >= 1) beginning at
// k x 800 x 449 / 25,175,000 s and lasting 2 lines), computed from the clock.
// Not emulated: the CRTC, sequencer and attribute registers, planar modes,
// the DAC mask register, and any other timing than mode 13h's (text mode runs
// on the same frame clock, which nothing observes).
#pragma once

#include <array>
#include <cstdint>

#include "pc/time.h"

namespace pc {

struct VgaTiming {
    static constexpr std::uint64_t kDotClockHz = 25'175'000;
    static constexpr std::uint64_t kDotsPerFrame = 800 * 449;
    static constexpr std::uint64_t kRetraceDots = 2 * 800;

    // Start of the k-th retrace (k >= 1).
    static constexpr Time retraceStart(std::uint64_t k) { return periodicEventTime(0, k, kDotsPerFrame, kDotClockHz); }
    static constexpr Time retraceEnd(std::uint64_t k) {
        const Wide dots = static_cast<Wide>(k) * kDotsPerFrame + kRetraceDots;
        return static_cast<Time>((dots * kTimeUnitsPerSecond + kDotClockHz - 1) / kDotClockHz);
    }
    // The last retrace that has begun at or before t (0 when none has).
    static constexpr std::uint64_t lastRetraceAt(Time t) {
        return periodicEventsUntil(0, t, kDotsPerFrame, kDotClockHz);
    }
    static constexpr bool inRetrace(Time t) {
        const std::uint64_t k = lastRetraceAt(t);
        return k >= 1 && t < retraceEnd(k);
    }
};

class Vga {
public:
    static constexpr std::uint16_t kDacReadIndex = 0x3C7;
    static constexpr std::uint16_t kDacWriteIndex = 0x3C8;
    static constexpr std::uint16_t kDacData = 0x3C9;
    static constexpr std::uint16_t kInputStatus = 0x3DA;
    static constexpr std::uint8_t kRetraceBit = 0x08;

    static bool claims(std::uint16_t port) {
        return port == kDacReadIndex || port == kDacWriteIndex || port == kDacData || port == kInputStatus;
    }
    std::uint8_t in8(std::uint16_t port, Time now);
    void out8(std::uint16_t port, std::uint8_t value);

    // The retraces up to `now`: how many have begun, when the next begins and
    // when the last one ends, stepped as time goes on (the status port is
    // read in every wait).
    const PeriodicClock& retraces(Time now) {
        retraces_.advanceTo(now);
        return retraces_;
    }

    const std::array<std::uint8_t, 768>& dac() const { return dac_; }

private:
    std::array<std::uint8_t, 768> dac_{};
    std::uint8_t writeIndex_ = 0, writeComponent_ = 0;
    std::uint8_t readIndex_ = 0, readComponent_ = 0;
    PeriodicClock retraces_{0, VgaTiming::kDotsPerFrame, VgaTiming::kDotClockHz, VgaTiming::kRetraceDots};
};

}  // namespace pc
