// The view's own picture: 240x480 pixels of red, green, blue and alpha
// (always opaque), rows top first. Hosts place it beside the show's picture
// and enlarge it by whole multiples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace cardview {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

struct Picture {
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 480;
    static constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(kBytes, 0);

    // Outside the picture, nothing is drawn and black is read.
    void set(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        std::uint8_t* p = &rgba[(std::size_t(y) * kWidth + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 0xFF;
    }
    Colour at(int x, int y) const {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return {};
        const std::uint8_t* p = &rgba[(std::size_t(y) * kWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    void fill(int x, int y, int w, int h, Colour c) {
        const int x0 = std::max(x, 0), x1 = std::min(x + w, kWidth);
        const int y0 = std::max(y, 0), y1 = std::min(y + h, kHeight);
        const std::uint8_t pixel[4] = {c.r, c.g, c.b, 0xFF};
        for (int j = y0; j < y1; ++j) {
            std::uint8_t* p = &rgba[(std::size_t(j) * kWidth + x0) * 4];
            for (int i = x0; i < x1; ++i, p += 4) std::memcpy(p, pixel, 4);
        }
    }
};

}  // namespace cardview
