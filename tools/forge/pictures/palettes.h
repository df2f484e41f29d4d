// The grey ramp that both pictures and the eye sheet are drawn in, for the
// generators that need it (the pictures' previews, for one).
#pragma once

#include <array>
#include <cstdint>

namespace forge {

// The 32 stored 8-bit levels of the grey ramp, entry 0 black to entry 31 white.
// Shifted right by 2 they give 2i for i = 0..18 and 2i + 1 for i = 19..31.
inline constexpr std::array<std::uint8_t, 32> kGreyLevels = {0,   8,   16,  25,  33,  41,  49,  57,  66,  74,  82,
                                                             90,  98,  107, 115, 123, 131, 139, 147, 156, 164, 172,
                                                             180, 188, 197, 205, 213, 221, 229, 238, 246, 254};

// GreyPalette: the ramp in entries 0-31 (r = g = b), entries 32-255 black.
std::array<std::uint8_t, 768> greyPalette();

}  // namespace forge
