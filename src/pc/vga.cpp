/*
 * Serves the colour table and the retrace bit, with separate positions for reading and writing
 * that step through three components and then to the next entry.
 */
#include "pc/vga.h"

namespace pc {

std::uint8_t Vga::in8(std::uint16_t port, Time now) {
    switch (port) {
    case kDacData: {
        // Entry 2, component 1 is byte 7.
        const std::uint8_t v = dac_[readIndex_ * 3u + readComponent_];
        if (++readComponent_ == 3) {
            readComponent_ = 0;
            ++readIndex_;  // wraps after entry 255, as the 8-bit index does
        }
        return v;
    }
    case kInputStatus: {
        const PeriodicClock& r = retraces(now);
        return r.count() >= 1 && now < r.end() ? kRetraceBit : 0;
    }
    case kDacWriteIndex: return writeIndex_;
    default: return 0xFF;
    }
}

void Vga::out8(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case kDacWriteIndex:
        writeIndex_ = value;
        // Starts again at the first component; those already written of an unfinished entry stay
        // in the table.
        writeComponent_ = 0;
        break;
    case kDacReadIndex:
        readIndex_ = value;
        readComponent_ = 0;
        break;
    case kDacData:
        dac_[writeIndex_ * 3u + writeComponent_] = value & 0x3F;  // the DAC keeps 6 bits
        if (++writeComponent_ == 3) {
            writeComponent_ = 0;
            ++writeIndex_;
        }
        break;
    default: break;
    }
}

}  // namespace pc
