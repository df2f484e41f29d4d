#include "pictures/logo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace forge {
namespace {

// A box [x0, x1] x [y0, y1] with its corners rounded by the radii top-left,
// top-right, bottom-right, bottom-left (y down).
struct Box {
    double x0, y0, x1, y1;
    std::array<double, 4> radii;
};

double boxDistance(Point p, const Box& b) {
    const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
    const double px = p.x - cx, py = p.y - cy;
    const double r = px > 0 ? (py < 0 ? b.radii[1] : b.radii[2]) : (py < 0 ? b.radii[0] : b.radii[3]);
    const double qx = std::abs(px) - (b.x1 - b.x0) / 2 + r, qy = std::abs(py) - (b.y1 - b.y0) / 2 + r;
    return std::min(std::max(qx, qy), 0.0) + std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) - r;
}

std::array<double, 4> all(double r) { return {r, r, r, r}; }

// The face's polished metal: bright sky above, a dark horizon a little
// below the middle, the lit ground under it.
double metal(double u) {
    struct Key {
        double at, value;
    };
    static constexpr Key keys[] = {{0, 1.0}, {0.42, 0.66}, {0.54, 0.34}, {0.56, 0.86}, {0.8, 0.66}, {1, 0.5}};
    for (std::size_t i = 1; i < std::size(keys); ++i) {
        if (u <= keys[i].at) {
            const double t = (u - keys[i - 1].at) / (keys[i].at - keys[i - 1].at);
            return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * std::clamp(t, 0.0, 1.0);
        }
    }
    return keys[std::size(keys) - 1].value;
}

}  // namespace

bool hasLogoGlyph(char c) { return c == 'O' || c == 'D' || c == 'B' || c == 'A' || c == 'L'; }

double logoDistance(const LogoLetter& letter, const LogoStyle& s, Point p) {
    const Point q{p.x - letter.left, p.y - s.top};
    const double w = letter.width, h = s.height, st = s.stem, bar = s.bar;
    const double inner = std::max(s.round - st, 1.5);
    switch (letter.glyph) {
    case 'O':
        return std::max(boxDistance(q, {0, 0, w, h, all(s.round)}),
                        -boxDistance(q, {st, bar, w - st, h - bar, all(inner)}));
    case 'D': {
        const double r = w * 0.5;
        return std::max(boxDistance(q, {0, 0, w, h, {1, r, r, 1}}),
                        -boxDistance(q, {st, bar, w - st, h - bar, {0.5, r - st, r - st, 0.5}}));
    }
    case 'B': {
        // Two bowls, the upper one a little smaller, meeting in a notch.
        const double waist = h * 0.47, upperRight = w - 3;
        const double outer = std::min(boxDistance(q, {0, 0, upperRight, waist + bar / 2, {2, s.round, s.round, 2}}),
                                      boxDistance(q, {0, waist - bar / 2, w, h, {2, s.round, s.round, 2}}));
        const double upper = boxDistance(q, {st, bar, upperRight - st, waist - bar / 2, {1, inner, inner, 1}});
        const double lower = boxDistance(q, {st, waist + bar / 2, w - st, h - bar, {1, inner, inner, 1}});
        return std::max({outer, -upper, -lower});
    }
    case 'A': {
        // An arch with a crossbar: the counter above it, the legs below.
        const double r = w * 0.45, crossbar = h * 0.5;
        return std::max({boxDistance(q, {0, 0, w, h, {r, r, 2, 2}}),
                         -boxDistance(q, {st, bar, w - st, crossbar, {r - st, r - st, 1, 1}}),
                         -boxDistance(q, {st, crossbar + bar, w - st, h + 8, {1, 1, 0, 0}})});
    }
    case 'L':
        return std::min(boxDistance(q, {0, 0, st, h, {2, 2, 0, 2}}), boxDistance(q, {0, h - bar, w, h, {0, 2, 2, 2}}));
    default: return 1e9;
    }
}

void drawLogo(Canvas& canvas, const std::vector<LogoLetter>& letters, const LogoStyle& s) {
    // Light from the upper left, in front of the page.
    const double lx = -0.43, ly = -0.66, lz = 0.62;
    for (const LogoLetter& letter : letters) {
        auto d = [&](double x, double y) { return logoDistance(letter, s, {x, y}); };
        canvas.paint(letter.left - 1, s.top - 1, letter.left + letter.width + 1, s.top + s.height + s.depth + 1,
                     [&](double x, double y) {
                         const double dist = d(x, y);
                         if (dist >= 0) {
                             // The side: seen where the face lies within `depth` rows above.
                             for (double t = 0.25; t <= s.depth; t += 0.25) {
                                 if (d(x, y - t) < 0) return 0.34 - 0.16 * t / s.depth;
                             }
                             return -1.0;
                         }
                         if (-dist >= s.bevel) return metal((y - s.top) / s.height);
                         // The bevel slopes down at 45 degrees towards the outline,
                         // facing where the outline's normal points.
                         const double e = 0.05;
                         double nx = d(x + e, y) - d(x - e, y), ny = d(x, y + e) - d(x, y - e);
                         const double n = std::hypot(nx, ny);
                         if (n < 1e-9) return metal((y - s.top) / s.height);
                         nx /= n;
                         ny /= n;
                         const double lit = (nx * lx + ny * ly) * 0.7071 + lz * 0.7071;
                         return 0.2 + 0.8 * std::clamp(lit, 0.0, 1.0);
                     });
    }
}

}  // namespace forge
