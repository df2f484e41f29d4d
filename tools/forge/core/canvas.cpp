/*
 * Draws shapes by testing the centres of float samples, finer than the output pixels. Filled
 * shapes and lines work out their bounds and hand paint a function that gives the value inside and
 * -1 outside; an arc becomes a polyline, then lines. With Ink::Set the order of calls decides what
 * stays visible in samples_, which coverage and quantize read afterwards.
 */
#include "core/canvas.h"

#include <algorithm>

namespace forge {
namespace {

constexpr double kTurn = 6.283185307179586;

}  // namespace

double segmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A zero-length segment keeps t at 0: no division by zero, and the distance is that to a.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // Past an end, the end point counts: from (0, 0) to (4, 0), p = (6, 0) gives t = 1.5, clamped
    // to 1, and a distance of 2.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// samples_ is sized from sw_ and sh_, so both must stay declared before it in the class.
Canvas::Canvas(int width, int height, int supersample)
    : width_(width),
      height_(height),
      ss_(supersample),
      sw_(width * supersample),
      sh_(height * supersample),
      samples_(std::size_t(sw_) * sh_, 0.0f) {}

void Canvas::clear(float value) { std::fill(samples_.begin(), samples_.end(), value); }

// Rounds outwards and clips to the canvas: with 4 samples per pixel, x from 1.3 to 2.1 becomes
// samples 5 up to, not including, 9. The shade function must still reject samples outside the
// shape.
void Canvas::sampleBox(double x0, double y0, double x1, double y1, int& sx0, int& sy0, int& sx1, int& sy1) const {
    sx0 = std::clamp(int(std::floor(x0 * ss_)), 0, sw_);
    sy0 = std::clamp(int(std::floor(y0 * ss_)), 0, sh_);
    sx1 = std::clamp(int(std::ceil(x1 * ss_)), 0, sw_);
    sy1 = std::clamp(int(std::ceil(y1 * ss_)), 0, sh_);
}

void Canvas::fillRect(double x0, double y0, double x1, double y1, float value, Ink ink) {
    paint(
        x0, y0, x1, y1, [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1 ? value : -1.0; }, ink);
}

void Canvas::fillCircle(Point c, double r, float value, Ink ink) { fillEllipse(c, r, r, 0, value, ink); }

void Canvas::fillEllipse(Point c, double rx, double ry, double angle, float value, Ink ink) {
    const double ca = std::cos(angle), sa = std::sin(angle);
    // The longer semi-axis in both directions bounds the ellipse at any angle.
    const double extent = std::max(rx, ry);
    paint(
        c.x - extent, c.y - extent, c.x + extent, c.y + extent,
        [&](double x, double y) {
            const double dx = x - c.x, dy = y - c.y;
            const double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
            return u * u + v * v <= 1 ? double(value) : -1.0;
        },
        ink);
}

void Canvas::fillPolygon(std::span<const Point> pts, float value, Ink ink) {
    if (pts.size() < 3) return;
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    paint(
        x0, y0, x1, y1,
        [&](double x, double y) {
            // Counts the edges crossing a ray from the sample towards +x, by direction. An edge
            // takes in its upper end but not its lower one, so a vertex shared by two edges is not
            // counted twice, and horizontal edges count for nothing.
            int winding = 0;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Point& a = pts[i];
                const Point& b = pts[(i + 1) % pts.size()];
                const double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
                if (a.y <= y) {
                    if (b.y > y && side > 0) ++winding;
                } else if (b.y <= y && side < 0) {
                    --winding;
                }
            }
            return winding != 0 ? double(value) : -1.0;
        },
        ink);
}

void Canvas::strokeLine(Point a, Point b, double width, float value, Ink ink) {
    const double r = width / 2;
    paint(
        std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
        [&](double x, double y) {
            return segmentDistance({x, y}, a, b) <= r ? double(value) : -1.0;
        },
        ink);
}

void Canvas::strokePolyline(std::span<const Point> pts, double width, float value, Ink ink) {
    // A single point has no segment for the loop, so it is drawn as a dot.
    if (pts.size() == 1) strokeLine(pts[0], pts[0], width, value, ink);
    for (std::size_t i = 1; i < pts.size(); ++i) strokeLine(pts[i - 1], pts[i], width, value, ink);
}

void Canvas::strokeArc(Point c, double rx, double ry, double a0, double a1, double width, float value, Ink ink) {
    // Short capsules along the arc: fine enough that the facets stay well
    // below one sample even on large letters.
    const double sweep = a1 - a0;
    // 4 * (rx + ry) is at least the ellipse's perimeter, so a segment spans about four samples or
    // less, unless the minimum of 8 makes it shorter still. A full ring of radius 10 at 4 samples
    // per pixel gets 80 segments.
    const int segments = std::max(8, int(std::ceil(std::abs(sweep) / kTurn * 4 * (rx + ry) * ss_ / 4)));
    std::vector<Point> pts;
    pts.reserve(std::size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const double a = a0 + sweep * i / segments;
        pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    strokePolyline(pts, width, value, ink);
}

float Canvas::coverage(int x, int y) const {
    double sum = 0;
    for (int sy = y * ss_; sy < (y + 1) * ss_; ++sy) {
        const float* row = &samples_[std::size_t(sy) * sw_];
        for (int sx = x * ss_; sx < (x + 1) * ss_; ++sx) sum += row[sx];
    }
    return float(sum / (ss_ * ss_));
}

std::vector<std::uint8_t> Canvas::quantize(std::uint8_t first, int levels) const {
    std::vector<std::uint8_t> out(std::size_t(width_) * height_);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // With 5 levels, a coverage of 0.4 gives 1.6, so level 2. The clamp below matters
            // after clear, which stores its value unchecked.
            const int level = int(std::lround(coverage(x, y) * (levels - 1)));
            out[std::size_t(y) * width_ + x] = std::uint8_t(first + std::clamp(level, 0, levels - 1));
        }
    }
    return out;
}

}  // namespace forge
