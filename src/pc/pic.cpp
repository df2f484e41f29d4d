#include "pc/pic.h"

namespace pc {

void Pic::out8(std::uint16_t port, std::uint8_t value) {
    if (port == kCommand) {
        if (value == kEndOfInterrupt) {
            inService_ = false;
            ++eois_;
        }
    } else if (port == kMask) {
        mask_ = value;
    }
}

std::uint8_t Pic::in8(std::uint16_t port) const {
    if (port == kMask) return mask_;
    return inService_ ? 1 : 0;  // in-service register, as after OCW3 "read ISR"
}

}  // namespace pc
