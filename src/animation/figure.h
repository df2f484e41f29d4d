// The figure compositor: builds the 80x80 figure from a body frame and four
// limb frames off screen, then copies it to the screen right after a retrace
// begins, so the screen never shows a half-built figure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/layout.h"
#include "display/display.h"

namespace animation {

using assets::kFrameBytes;  // one frame of the FrameSet, stored bottom row first
using assets::kFrameSetBytes;
using assets::kFrameSide;

// A frame of the `FrameSet`: bits 0-14 its start in 16-byte units (frame n is
// n x 400), bit 15 set for a mirrored frame.
using FrameRef = std::uint16_t;
inline constexpr FrameRef kMirrored = 0x8000;
inline constexpr std::uint16_t kFrameUnits = kFrameBytes / 16;  // 400

constexpr FrameRef frame(std::uint16_t number) { return static_cast<FrameRef>(number * kFrameUnits); }
constexpr FrameRef mirrored(std::uint16_t number) { return static_cast<FrameRef>(frame(number) | kMirrored); }

// The base (a body, never mirrored), then overlays 1-4 (the limbs).
using Pose = std::array<FrameRef, 5>;

// 80 rows in the frames' bottom-up order and one spare row behind them, which
// only a mirrored overlay with pixels in its columns 0-6 can reach. Rows 0-79
// are rewritten by every call; the spare row keeps what it got.
struct FigureBuffer {
    static constexpr std::size_t kRows = kFrameSide + 1;
    std::array<std::uint8_t, kRows * kFrameSide> bytes{};
};

// Screen offset of the top-left pixel of anything drawn at `position`: ten
// rows below it, modulo 65,536.
constexpr std::uint16_t drawOrigin(std::uint16_t position) { return static_cast<std::uint16_t>(position + 10 * 320); }

// Builds `pose` from `frameSet` (kFrameSetBytes bytes) in `buffer`, waits for
// one retrace and copies the 80x81 rectangle (the spare row on top, then the
// figure upright) to the screen 10 rows below `position`. A reference past the
// end of the frame set draws nothing of its layer (a base: a blank figure).
void composeFigure(display::Display&, FigureBuffer& buffer, const std::uint8_t* frameSet, std::uint16_t position,
                   const Pose& pose);

}  // namespace animation
