/*
 * Turns gradients into palette entries and rendered colours back into indices. writeRamp samples
 * gradient to fill a band, and toIndices later picks from such a band through nearestEntry, so the
 * palette must be filled first.
 */
#include "core/shaded.h"

#include <cstdio>
#include <cstdlib>

namespace forge {

// Needs at least one key, with positions in ascending order; a t outside them takes the nearest
// end colour. With keys at 0, 0.6 and 1, a t of 0.8 mixes the last two half and half.
Rgb gradient(std::span<const ColourKey> keys, double t) {
    if (t <= keys.front().at) return keys.front().colour;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].at) {
            const double span = keys[i].at - keys[i - 1].at;
            return mix(keys[i - 1].colour, keys[i].colour, span > 0 ? (t - keys[i - 1].at) / span : 1);
        }
    }
    return keys.back().colour;
}

void writeRamp(std::uint8_t* palette, int first, int count, std::span<const ColourKey> keys) {
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 puts the last entry exactly at 1: five entries sit at 0, 0.25,
        // 0.5, 0.75 and 1. A single entry takes position 0.
        const Rgb c = gradient(keys, count > 1 ? double(i) / (count - 1) : 0);
        std::uint8_t* e = palette + 3 * (first + i);
        e[0] = std::uint8_t(std::clamp(std::lround(c.r), 0L, 255L));
        e[1] = std::uint8_t(std::clamp(std::lround(c.g), 0L, 255L));
        e[2] = std::uint8_t(std::clamp(std::lround(c.b), 0L, 255L));
    }
}

std::uint8_t nearestEntry(const std::uint8_t* palette, int first, int last, Rgb c) {
    int best = first;
    double bestDistance = 1e300;
    for (int i = first; i <= last; ++i) {
        const std::uint8_t* e = palette + 3 * i;
        const double dr = e[0] - c.r, dg = e[1] - c.g, db = e[2] - c.b;
        const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // The strict comparison keeps the lowest index when two entries are equally near.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return std::uint8_t(best);
}

std::vector<std::uint8_t> toIndices(const std::vector<Shaded>& pixels, const std::uint8_t* palette, int first, int last,
                                    double threshold, std::uint8_t background) {
    std::vector<std::uint8_t> out(pixels.size(), background);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i].coverage >= threshold) out[i] = nearestEntry(palette, first, last, pixels[i].colour);
    }
    return out;
}

void blitIndexed(Image& image, int x, int y, const std::uint8_t* pixels, int width, int height,
                 const std::uint8_t* palette768, int add) {
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const int tx = x + col, ty = y + row;
            if (tx < 0 || ty < 0 || tx >= image.width || ty >= image.height) continue;
            // The sum wraps at 256, so the lookup stays within the palette: 200 + 100 shows entry
            // 44.
            const std::uint8_t* c = palette768 + 3 * std::uint8_t(pixels[std::size_t(row) * width + col] + add);
            image.set(tx, ty, c[0], c[1], c[2]);
        }
    }
}

// Exits with status 1 at once, so main handles no further assets.
void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "forge: artwork check failed: %s\n", what);
    std::exit(1);
}

}  // namespace forge
