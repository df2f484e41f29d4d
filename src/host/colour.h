// How the hosts show the colour table's 6-bit components in 8 bits.
#pragma once

#include <cstdint>

namespace host {

// A 6-bit component widened to 8 bits with its top bits repeated below, so
// that 0 stays black and 63 becomes full white (255).
constexpr std::uint8_t widenComponent(std::uint8_t c) {
    c &= 0x3F;
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

}  // namespace host
