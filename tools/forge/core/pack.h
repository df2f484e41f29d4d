// The packer of the packed pictures: the shortest stream of run and literal
// packets for a picture, with its 16-bit length in front (see display/rle.h).
#pragma once

#include <cstdint>
#include <span>

#include "core/forge.h"

namespace forge {

struct PackStats {
    std::size_t runs = 0, literals = 0, longestRun = 0, longestLiteral = 0;
};

// Packs `pixels` into the fewest bytes: runs of 1-127 equal bytes cost 2,
// literals of 1-127 bytes cost 1 + n, chosen by dynamic programming. Aborts
// the forge if the result does not fit the 16-bit length or does not unpack
// to `pixels` again.
Bytes packRle(std::span<const std::uint8_t> pixels, PackStats* stats = nullptr);

}  // namespace forge
