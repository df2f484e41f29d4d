// The program's icon: a pair of the show's cartoon eyes, wide open in the
// dark as the show begins, on a dark rounded tile, written as
// icon/oddball-N.png (red, green, blue, alpha) at the sizes desktops look
// for. Each size is drawn afresh rather than scaled, with strokes and the
// glints kept at least about a pixel wide so the eyes still read at 16 px.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/forge.h"
#include "core/png_writer.h"
#include "core/shaded.h"

namespace forge {
namespace {

constexpr int kSupersample = 8;

// The eyes' shapes in units of the icon's side, y down. Small icons get
// bigger eyes with smaller pupils and no iris ring, so the whites still show
// round; the large style comes in by 64 px.
struct EyeStyle {
    double radius, apart, pupil, iris;
    Point look;  // the pupils' offset: up and to the right
    bool glint;
};

EyeStyle eyeStyle(int size) {
    const double t = std::clamp((size - 16) / 48.0, 0.0, 1.0);
    auto lerp = [t](double small, double large) { return small + (large - small) * t; };
    return {lerp(0.235, 0.19),
            lerp(0.48, 0.385),
            lerp(0.075, 0.085),
            lerp(0.075, 0.105),
            {lerp(0.03, 0.045), lerp(-0.02, -0.03)},
            size >= 24};
}

constexpr double kTileInset = 0.03, kTileCorner = 0.2, kEyeY = 0.52;

double roundedSquareDistance(Point p, double inset, double corner) {
    const double half = 0.5 - inset - corner;
    const double qx = std::abs(p.x - 0.5) - half, qy = std::abs(p.y - 0.5) - half;
    return std::min(std::max(qx, qy), 0.0) + std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) - corner;
}

Rgb grey(double v) { return {v, v, v}; }

// The colour at p (unit coordinates) for an icon of `size` pixels.
Ink8 iconInk(Point p, int size, const EyeStyle& e) {
    const double pixel = 1.0 / size;
    if (roundedSquareDistance(p, kTileInset * std::min(1.0, size / 32.0), kTileCorner) > 0) return {};
    const Rgb tile = mix(Rgb{0.14, 0.16, 0.22}, Rgb{0.03, 0.035, 0.05}, std::clamp(p.y, 0.0, 1.0));
    const double outline = std::max(0.028, 0.9 * pixel);
    for (double side : {-1.0, 1.0}) {
        // The eyes' centres on pixel centres and the pupils' on pixel corners,
        // so that at the small sizes both come out round and sharp.
        auto snap = [size](double v, double at) { return (std::round(v * size - at) + at) / size; };
        const Point c{snap(0.5 + side * e.apart / 2, 0.5), snap(kEyeY, 0.5)};
        const double d = std::hypot(p.x - c.x, p.y - c.y);
        if (d > e.radius) continue;
        if (d > e.radius - outline) return inkOf(grey(0.02));
        const Point pupil{snap(c.x + e.look.x, 0), snap(c.y + e.look.y, 0)};
        const double pd = std::hypot(p.x - pupil.x, p.y - pupil.y);
        const double glint = std::max(0.03, 0.75 * pixel);
        if (e.glint && std::hypot(p.x - (pupil.x - 0.035), p.y - (pupil.y - 0.035)) <= glint) return inkOf(grey(1.0));
        if (pd <= e.pupil) return inkOf(grey(0.02));
        if (pd <= e.iris) return inkOf(grey(0.3));
        // The white, a ball lit from the upper left: darker towards its rim.
        const double r = d / (e.radius - outline);
        const double lit = std::clamp(((p.x - c.x) + (p.y - c.y)) / (2 * e.radius) + 0.5, 0.0, 1.0);
        return inkOf(grey(0.97 - 0.22 * r * r * r - 0.1 * lit));
    }
    return inkOf(tile);
}

Bytes iconPng(int size) {
    const EyeStyle style = eyeStyle(size);
    const std::vector<Shaded> pixels = render(size, size, kSupersample, [&](double x, double y) {
        return iconInk({x / size, y / size}, size, style);
    });
    std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const Shaded& s = pixels[i];
        // The rendering counts the background as black; undo that for the colour
        // and keep the coverage as the alpha.
        const double k = s.coverage > 0 ? 1 / s.coverage : 0;
        const double c[3] = {s.colour.r * k, s.colour.g * k, s.colour.b * k};
        for (int j = 0; j < 3; ++j) rgba[4 * i + j] = std::uint8_t(std::lround(std::clamp(c[j], 0.0, 1.0) * 255));
        rgba[4 * i + 3] = std::uint8_t(std::lround(s.coverage * 255));
    }
    require(rgba[3] == 0 && rgba[4 * (std::size_t(size) * size - 1) + 3] == 0, "the icon's corners are transparent");
    require(rgba[4 * (std::size_t(size) * size / 2 + size / 2) + 3] == 255, "the icon's middle is opaque");
    return encodePngRgba(size, size, rgba);
}

template <int N>
Bytes makeIcon() {
    return iconPng(N);
}

const FileRegistration i16{"icon/oddball-16.png", makeIcon<16>};
const FileRegistration i24{"icon/oddball-24.png", makeIcon<24>};
const FileRegistration i32{"icon/oddball-32.png", makeIcon<32>};
const FileRegistration i48{"icon/oddball-48.png", makeIcon<48>};
const FileRegistration i64{"icon/oddball-64.png", makeIcon<64>};
const FileRegistration i128{"icon/oddball-128.png", makeIcon<128>};
const FileRegistration i256{"icon/oddball-256.png", makeIcon<256>};

}  // namespace
}  // namespace forge
