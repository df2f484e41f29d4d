#include "animation/figure.h"

#include <algorithm>

namespace animation {
namespace {

// The frame a reference names, or null when it would run past the frame set.
const std::uint8_t* frameAt(const std::uint8_t* frameSet, FrameRef ref) {
    const std::size_t start = static_cast<std::size_t>(ref & ~kMirrored) * 16;
    if (start + kFrameBytes > kFrameSetBytes) return nullptr;
    return frameSet + start;
}

// Overlays are read a 16-bit word at a time, low byte first: the pixel at the
// even index, then the one after it. Colour 0 is transparent.
void overlayStraight(FigureBuffer& buffer, const std::uint8_t* source) {
    for (std::size_t i = 0; i < kFrameBytes; i += 2) {
        const std::uint16_t pair = static_cast<std::uint16_t>(source[i] | (source[i + 1] << 8));
        const auto even = static_cast<std::uint8_t>(pair);
        const auto odd = static_cast<std::uint8_t>(pair >> 8);
        if (even) buffer.bytes[i] = even;
        if (odd) buffer.bytes[i + 1] = odd;
    }
}

// Reflects about column 43: stored row r, column x goes to index 80r + 86 - x.
// Columns 0-6 run past the end of the row into the next one (the spare row
// for the last), which the buffer has room for.
void overlayMirrored(FigureBuffer& buffer, const std::uint8_t* source) {
    for (std::size_t i = 0; i < kFrameBytes; i += 2) {
        const std::uint16_t pair = static_cast<std::uint16_t>(source[i] | (source[i + 1] << 8));
        const auto even = static_cast<std::uint8_t>(pair);
        const auto odd = static_cast<std::uint8_t>(pair >> 8);
        const std::size_t row = i / kFrameSide;
        const std::size_t x = i % kFrameSide;
        const std::size_t target = row * kFrameSide + 86 - x;  // the even pixel's place; the odd one's is left of it
        if (even) buffer.bytes[target] = even;
        if (odd) buffer.bytes[target - 1] = odd;
    }
}

}  // namespace

void composeFigure(display::Display& d, FigureBuffer& buffer, const std::uint8_t* frameSet, std::uint16_t position,
                   const Pose& pose) {
    // The base is copied whole, zeros included, so it also erases the previous
    // figure. Its mirror bit is not looked at.
    if (const std::uint8_t* base = frameAt(frameSet, pose[0])) {
        std::copy_n(base, kFrameBytes, buffer.bytes.begin());
    } else {
        std::fill_n(buffer.bytes.begin(), kFrameBytes, std::uint8_t{0});
    }
    for (std::size_t layer = 1; layer < pose.size(); ++layer) {
        const std::uint8_t* source = frameAt(frameSet, pose[layer]);
        if (!source) continue;
        if (pose[layer] & kMirrored) {
            overlayMirrored(buffer, source);
        } else {
            overlayStraight(buffer, source);
        }
    }

    display::waitRetrace(d, 1);

    // The frames are stored bottom row first; copying the buffer's rows in
    // reverse shows the figure upright, under the spare row.
    const std::uint16_t origin = drawOrigin(position);
    for (std::size_t k = 0; k < FigureBuffer::kRows; ++k) {
        const std::size_t sourceRow = k == 0 ? kFrameSide : kFrameSide - k;
        const auto offset = static_cast<std::uint16_t>(origin + 320 * k);
        d.screen.copy(offset, buffer.bytes.data() + sourceRow * kFrameSide, kFrameSide);
    }
}

}  // namespace animation
