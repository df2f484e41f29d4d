#include "pc/pit.h"

namespace pc {

void Pit::out8(std::uint16_t port, std::uint8_t value, Time now) {
    if (port == kControl) {
        // Only channel 0 is wired to anything we emulate; its control word stops
        // the count until a new divisor has been written.
        if ((value >> 6) == 0) {
            counting_ = false;
            expectHigh_ = false;
        }
        return;
    }
    if (port != kChannel0) return;
    if (!expectHigh_) {
        lowByte_ = value;
        expectHigh_ = true;
        return;
    }
    expectHigh_ = false;
    const std::uint32_t d = static_cast<std::uint32_t>(lowByte_) | (static_cast<std::uint32_t>(value) << 8);
    divisor_ = d == 0 ? 65536 : d;
    counting_ = true;
    interrupts_ = PeriodicClock(now, divisor_, kInputHz);
}

}  // namespace pc
