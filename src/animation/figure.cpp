#include "animation/figure.h"

#include <algorithm>

#include "display/bytes.h"

namespace animation {
namespace {

// The frame a reference names, or null when it would run past the frame set.
const std::uint8_t* frameAt(const std::uint8_t* frameSet, FrameRef ref) {
    const std::size_t start = static_cast<std::size_t>(ref & ~kMirrored) * 16;
    if (start + kFrameBytes > kFrameSetBytes) return nullptr;
    return frameSet + start;
}

// Colour 0 of an overlay is transparent.
void overlayStraight(FigureBuffer& buffer, const std::uint8_t* source) {
    display::overlayBytes(buffer.bytes.data(), source, kFrameBytes);
}

// Reflects about column 43: stored row r, column x goes to index 80r + 86 - x,
// so each reversed row lands 7 bytes into its place and its columns 0-6 run
// into the next row (the spare row for the last), which the buffer has room for.
void overlayMirrored(FigureBuffer& buffer, const std::uint8_t* source) {
    constexpr std::size_t kShift = assets::kMirrorColumns - (kFrameSide - 1);
    static_assert(kFrameSide % 16 == 0, "rows reverse in whole vectors");
    for (std::size_t row = 0; row < kFrameSide; ++row) {
        display::overlayBytesReversed(buffer.bytes.data() + row * kFrameSide + kShift, source + row * kFrameSide,
                                      kFrameSide);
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
    const std::uint8_t* spare = buffer.bytes.data() + kFrameBytes;
    d.screen.copyRaisedRows(origin, spare, kFrameSide, 0, 1, 0);
    constexpr auto kUp = -static_cast<std::ptrdiff_t>(kFrameSide);
    d.screen.copyRaisedRows(static_cast<std::uint16_t>(origin + 320), spare - kFrameSide, kFrameSide, kUp, kFrameSide,
                            0);
}

}  // namespace animation
