// Shaded colour drawing for the last act's artwork: a supersampled renderer
// that asks a scene function for the colour under each sample, signed
// distance helpers to build cartoon shapes from, and the matching of the
// resulting true colours to the nearest entry of a palette band.
//
// Coordinates are in output pixels, y down, as on the Canvas: pixel (x, y)
// is the square [x, x+1) x [y, y+1).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "core/canvas.h"
#include "core/forge.h"

namespace forge {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A colour for a sample, or nothing (the background shows).
struct Ink8 {
    bool covered = false;
    Rgb colour;
};

inline Ink8 inkOf(Rgb c) { return {true, c}; }

// A gradient through key colours at positions 0..1, in order.
struct ColourKey {
    double at;
    Rgb colour;
};
Rgb gradient(std::span<const ColourKey> keys, double t);

// Writes `count` entries of the 768-byte palette from `first` on, evenly
// along the gradient.
void writeRamp(std::uint8_t* palette, int first, int count, std::span<const ColourKey> keys);

// One rendered pixel: the mean of its samples' colours with the background
// counted as black (so edges darken), and the share of samples covered.
struct Shaded {
    Rgb colour;
    double coverage = 0;
};

// Renders width x height pixels, rows top first, with n x n samples a pixel.
template <class Scene>
std::vector<Shaded> render(int width, int height, int n, Scene scene) {
    std::vector<Shaded> out(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Shaded& px = out[std::size_t(y) * width + x];
            int covered = 0;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    const Ink8 ink = scene(x + (sx + 0.5) / n, y + (sy + 0.5) / n);
                    if (!ink.covered) continue;
                    ++covered;
                    px.colour.r += ink.colour.r;
                    px.colour.g += ink.colour.g;
                    px.colour.b += ink.colour.b;
                }
            }
            const double samples = double(n) * n;
            px.colour = {px.colour.r / samples, px.colour.g / samples, px.colour.b / samples};
            px.coverage = covered / samples;
        }
    }
    return out;
}

// The entry of palette[first .. last] nearest to c, by a weighted distance
// that counts green most and blue least, as the eye does.
std::uint8_t nearestEntry(const std::uint8_t* palette, int first, int last, Rgb c);

// Turns rendered pixels into palette entries: a pixel covered less than
// `threshold` becomes `background`, any other the nearest entry of the band.
std::vector<std::uint8_t> toIndices(const std::vector<Shaded>& pixels, const std::uint8_t* palette, int first, int last,
                                    double threshold, std::uint8_t background);

// Signed distances, negative inside.
inline double circleDistance(Point p, Point c, double r) { return std::hypot(p.x - c.x, p.y - c.y) - r; }
inline double ellipseDistance(Point p, Point c, double rx, double ry) {
    // Close enough to a true distance near the outline for ellipses that are not too flat.
    const double u = (p.x - c.x) / rx, v = (p.y - c.y) / ry;
    const double k = std::sqrt(u * u + v * v);
    const double gx = u / rx, gy = v / ry;
    const double g = std::sqrt(gx * gx + gy * gy);
    return g > 1e-9 ? (k - 1) * k / g : -std::min(rx, ry);
}
inline double capsuleDistance(Point p, Point a, Point b, double r) { return segmentDistance(p, a, b) - r; }

// Union that rounds the corner where two shapes meet over about k pixels;
// `blend` receives how much of the first shape's look to take (0..1).
inline double smoothUnion(double a, double b, double k, double* blend = nullptr) {
    if (k <= 1e-9) {
        if (blend) *blend = a < b ? 1 : 0;
        return std::min(a, b);
    }
    const double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    if (blend) *blend = h;
    return b + (a - b) * h - k * h * (1 - h);
}

inline double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Copies indexed pixels (rows top first, each value + `add`) through a
// palette into a review image at (x, y).
void blitIndexed(Image& image, int x, int y, const std::uint8_t* pixels, int width, int height,
                 const std::uint8_t* palette768, int add = 0);

// Stops the forge with a message when a generator's own check of its art fails.
void require(bool ok, const char* what);

}  // namespace forge
