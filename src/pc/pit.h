// Channel 0 of the 8253/8254 interval timer, whose output is IRQ 0.
//
// Emulated: the control word at port 43h selecting channel 0 with
// low-byte-then-high-byte access, the divisor written to port 40h (0 means
// 65,536), and the interrupt every `divisor` input ticks at 1,193,182 Hz. A
// new period starts at the moment the divisor is complete; the n-th interrupt
// after that is computed from n. Modes 2 and 3 behave alike here, which is all
// an interrupt-driven program can see.
// Not emulated: channels 1 and 2, counter latching and read-back, BCD counting,
// the one-shot modes, the gate input.
#pragma once

#include <cstdint>

#include "pc/time.h"

namespace pc {

class Pit {
public:
    static constexpr std::uint64_t kInputHz = 1'193'182;
    static constexpr std::uint16_t kChannel0 = 0x40;
    static constexpr std::uint16_t kControl = 0x43;
    // The control word programs use: channel 0, low then high byte, mode 3
    // (square wave), binary.
    static constexpr std::uint8_t kChannel0SquareWave = 0x36;

    static bool claims(std::uint16_t port) { return port >= 0x40 && port <= 0x43; }
    void out8(std::uint16_t port, std::uint8_t value, Time now);
    std::uint8_t in8(std::uint16_t) const { return 0xFF; }

    // Time of the next interrupt request, or 0 when the channel is not counting.
    Time nextInterrupt() const { return counting_ ? interrupts_.next() : 0; }
    // Called by the machine when that interrupt has been raised.
    void interruptRaised() { interrupts_.step(); }

    std::uint32_t divisor() const { return divisor_; }  // 1 .. 65,536
    bool counting() const { return counting_; }

private:
    std::uint32_t divisor_ = 65536;
    bool counting_ = true;
    PeriodicClock interrupts_{0, divisor_, kInputHz};  // raised since the divisor was written
    bool expectHigh_ = false;
    std::uint8_t lowByte_ = 0;
};

}  // namespace pc
