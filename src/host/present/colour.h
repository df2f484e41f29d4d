// The frame's colours: the colour table's 6-bit components in 8 bits, and the
// one conversion of a frame to pixels, for the shots, the video, the window
// and the page.
#pragma once

#include <cstdint>

#include "pc/host.h"

namespace host {

// A 6-bit component widened to 8 bits with its top bits repeated below, so
// that 0 stays black and 63 becomes full white (255).
constexpr std::uint8_t widenComponent(std::uint8_t c) {
    c &= 0x3F;
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

// The pixel layouts the outputs take.
enum class PixelLayout : std::uint8_t {
    Rgb,  // 3 bytes: red, green, blue (the shots, the video)
    Xrgb,  // a native 32-bit word 0x00RRGGBB (the window's textures)
    Rgba,  // 4 bytes: red, green, blue, 255 (a browser's image data)
};
constexpr int bytesPerPixel(PixelLayout layout) { return layout == PixelLayout::Rgb ? 3 : 4; }

// The frame as 320x200 pixels in `layout`, top row first; black outside the
// picture mode (13h).
void frameToPixels(const pc::Frame& frame, PixelLayout layout, std::uint8_t* out);

inline void frameToRgb(const pc::Frame& frame, std::uint8_t* rgb /* 320 x 200 x 3 */) {
    frameToPixels(frame, PixelLayout::Rgb, rgb);
}
inline void frameToXrgb(const pc::Frame& frame, std::uint32_t* out /* 320 x 200 */) {
    frameToPixels(frame, PixelLayout::Xrgb, reinterpret_cast<std::uint8_t*>(out));
}

}  // namespace host
