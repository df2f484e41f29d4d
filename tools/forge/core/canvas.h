// A supersampled drawing surface for smooth edges at low resolution.
//
// The canvas holds `supersample` x `supersample` float samples per output
// pixel. Shapes set the samples whose centres they cover to a value (the ink:
// 1 = full colour, 0 = background, anything between for shading), so later
// shapes paint over earlier ones. `coverage` averages a pixel's samples, and
// `quantize` turns that into one of N levels of a palette ramp, which gives
// anti-aliased edges in the grey levels between background and ink.
//
// Coordinates are in output pixels, y down: pixel (x, y) is the square
// [x, x+1) x [y, y+1), so its centre is (x + 0.5, y + 0.5). Angles are in
// radians, 0 along +x, growing towards +y (clockwise as seen on the screen).
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace forge {

struct Point {
    double x = 0, y = 0;
};

// How a shape's ink combines with what the canvas holds.
enum class Ink { Set, Max, Min };

class Canvas {
public:
    Canvas(int width, int height, int supersample);

    int width() const { return width_; }
    int height() const { return height_; }
    int supersample() const { return ss_; }

    void clear(float value = 0);
    void fillRect(double x0, double y0, double x1, double y1, float value = 1, Ink ink = Ink::Set);
    void fillCircle(Point centre, double radius, float value = 1, Ink ink = Ink::Set);
    // An ellipse with semi-axes rx, ry, turned by `angle`.
    void fillEllipse(Point centre, double rx, double ry, double angle = 0, float value = 1, Ink ink = Ink::Set);
    // Non-zero winding rule, so both convex and self-overlapping outlines fill.
    void fillPolygon(std::span<const Point> points, float value = 1, Ink ink = Ink::Set);
    // A straight stroke of the given width with round ends (a capsule).
    void strokeLine(Point a, Point b, double width, float value = 1, Ink ink = Ink::Set);
    // Capsules through the points in turn; round joins come for free.
    void strokePolyline(std::span<const Point> points, double width, float value = 1, Ink ink = Ink::Set);
    // A stroke along the elliptical arc from angle a0 to a1 (either direction;
    // a full turn draws a ring), with round ends.
    void strokeArc(Point centre, double rx, double ry, double a0, double a1, double width, float value = 1,
                   Ink ink = Ink::Set);

    // Paints every sample in the box [x0, x1) x [y0, y1) for which
    // shade(x, y) returns a value in [0, 1]; a negative result leaves it. The
    // general tool for shaded or clipped shapes.
    template <class Shade>
    void paint(double x0, double y0, double x1, double y1, Shade shade, Ink ink = Ink::Set) {
        int sx0, sy0, sx1, sy1;
        sampleBox(x0, y0, x1, y1, sx0, sy0, sx1, sy1);
        const double step = 1.0 / ss_;
        for (int sy = sy0; sy < sy1; ++sy) {
            const double y = (sy + 0.5) * step;
            float* row = &samples_[std::size_t(sy) * sw_];
            for (int sx = sx0; sx < sx1; ++sx) {
                const double v = shade((sx + 0.5) * step, y);
                if (v >= 0) put(row[sx], float(v > 1 ? 1 : v), ink);
            }
        }
    }

    // The mean of pixel (x, y)'s samples, 0 to 1.
    float coverage(int x, int y) const;
    // One byte per pixel, rows top first: first + round(coverage * (levels - 1)).
    std::vector<std::uint8_t> quantize(std::uint8_t first, int levels) const;

private:
    void sampleBox(double x0, double y0, double x1, double y1, int& sx0, int& sy0, int& sx1, int& sy1) const;
    static void put(float& sample, float value, Ink ink) {
        switch (ink) {
        case Ink::Set: sample = value; break;
        case Ink::Max: sample = sample > value ? sample : value; break;
        case Ink::Min: sample = sample < value ? sample : value; break;
        }
    }

    int width_, height_, ss_, sw_, sh_;
    std::vector<float> samples_;
};

// The distance from p to the segment ab.
double segmentDistance(Point p, Point a, Point b);

}  // namespace forge
