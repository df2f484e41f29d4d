#include "host/present/colour.h"

#include <algorithm>
#include <cstring>

#include "host/present/placement.h"

namespace host {
namespace {

constexpr int kPixels = pc::Frame::kWidth * pc::Frame::kHeight;

// A colour as the layout stores it, in a 32-bit word copied out byte for byte
// (the first 3 bytes of it for RGB).
std::uint32_t inLayout(PixelLayout layout, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (layout == PixelLayout::Xrgb) return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    const std::uint8_t bytes[4] = {r, g, b, 255};
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

}  // namespace

void frameToPixels(const pc::Frame& frame, PixelLayout layout, std::uint8_t* out) {
    const int n = bytesPerPixel(layout);
    if (!frame.showsPicture()) {  // the screen is black
        const std::uint32_t black = inLayout(layout, 0, 0, 0);
        for (int p = 0; p < kPixels; ++p) std::memcpy(out + p * n, &black, n);
        return;
    }
    std::uint32_t colour[256];
    for (int i = 0; i < 256; ++i)
        colour[i] = inLayout(layout, widenComponent(frame.dac[i * 3]), widenComponent(frame.dac[i * 3 + 1]),
                             widenComponent(frame.dac[i * 3 + 2]));
    const std::uint8_t* index = frame.pixels.data();
    if (n == 4) {
        for (int p = 0; p < kPixels; ++p) std::memcpy(out + p * 4, &colour[index[p]], 4);
    } else {
        for (int p = 0; p < kPixels; ++p) std::memcpy(out + p * 3, &colour[index[p]], 3);
    }
}

}  // namespace host
