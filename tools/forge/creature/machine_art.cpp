// The small pictures of the last act's machinery, each stored as values
// that the show moves into its palette band when it draws them (every pixel
// written, value 0 showing black):
//
//   BlinkerFrames  5 frames of 40 x 40, values 0-49 (+192): a smouldering
//                  stick in its holder with a puff of smoke, just above the
//                  glowing tip in frame 4 and highest in frame 0, since the
//                  frames play from 4 down to 0 and the puff must rise.
//   BlockPicture   8 x 8, values 0-19 (+128): a small orange ball.
//   SpritePicture  50 x 50, values 0-31 (+160): a tracked machine with a mast.
//                  Its top 13 rows are empty; the mast rises to row 13 in the
//                  middle of columns 20-27, where the beam leaves its nozzle.
//                  Four columns at either edge stay empty: moving two columns
//                  a frame the sprite wipes its own trail, and at its left
//                  turn the figure's rectangle covers its first four columns.
#include <array>
#include <cmath>

#include "assets/layout.h"
#include "core/forge.h"
#include "core/rng.h"
#include "core/shaded.h"
#include "creature/animation_palette.h"

namespace forge {
namespace {

using namespace anim;

// Renders a picture and turns it into values of its band: entry base + v.
template <class Scene>
Bytes bandPicture(int w, int h, int n, int base, int last, double threshold, Scene scene) {
    const auto palette = animationPalette();
    const std::vector<std::uint8_t> entries =
        toIndices(render(w, h, n, scene), palette.data(), base, last, threshold, std::uint8_t(base));
    Bytes out(entries.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::uint8_t(entries[i] - base);
    return out;
}

Image bandPreview(const Bytes& bytes, int w, int h, int frames, int base, int scale) {
    const auto palette = animationPalette();
    Image image(frames * (w + 2), h, scale);
    for (int f = 0; f < frames; ++f) {
        blitIndexed(image, f * (w + 2), 0, bytes.data() + std::size_t(f) * w * h, w, h, palette.data(), base);
    }
    return image;
}

// Light on a ball or tube whose normal is (nx, ny, nz), from the upper left.
double litFromUpperLeft(double nx, double ny, double nz, double gloss) {
    const double lx = -0.45, ly = -0.6, lz = 0.66;
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    const double hx = lx, hy = ly, hz = lz + 1, hn = std::sqrt(hx * hx + hy * hy + hz * hz);
    const double highlight = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hn), 20) * gloss;
    return 0.12 + 0.8 * diffuse + highlight;
}

// ---- Blinkers. ---------------------------------------------------------------

constexpr int kBlinkerSize = int(assets::kBlinkerSide), kBlinkerFrames = int(assets::kBlinkerFrameCount);
constexpr double kStickX = 20, kTipY = 25;

// One soft lump of the puff: centre, radius.
struct Lump {
    double x, y, r;
};

// The puff of frame f: a cluster of lumps that rises, grows and thins out
// from frame 4 (just above the tip) to frame 0 (near the top).
struct Puff {
    std::array<Lump, 9> lumps;
    double density;
};

Puff puffFor(int f) {
    const double rise = (4 - f) / 4.0;  // 0 at the tip, 1 at the top
    const double cy = kTipY - 5 - rise * 14.5;
    const double cx = kStickX + 1.8 * std::sin(rise * 3.0);
    const double size = 2.3 + rise * 3.4;
    Rng rng(0xB11C + std::uint64_t(f));
    Puff p;
    for (std::size_t i = 0; i < p.lumps.size(); ++i) {
        const double a = double(i) / p.lumps.size() * 6.283185307179586 + rng.range(-0.5, 0.5);
        const double d = i == 0 ? 0 : size * rng.range(0.45, 1.0);
        p.lumps[i] = {cx + d * std::cos(a) * 1.25, cy + d * std::sin(a) * 0.75, size * rng.range(0.45, 0.75)};
    }
    p.density = 1.0 - 0.35 * rise;
    return p;
}

Ink8 blinkerInk(int f, double x, double y) {
    // A little dome-shaped holder the stick stands in, at the frame's foot.
    const double holder = ellipseDistance({x, y}, {kStickX, 40.2}, 5.2, 3.6);
    if (holder < 0) {
        if (holder > -0.8) return inkOf(shade(kStickKeys, 0.0));
        const double nx = (x - kStickX) / 5.2, ny = (y - 40.2) / 3.6;
        return inkOf(shade(kStickKeys,
                           0.1 + 0.8 * litFromUpperLeft(nx, ny, std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny)), 0.5)));
    }
    // The stick, lit from the left, with its tip glowing.
    const double half = 1.3;
    if (y > kTipY && std::abs(x - kStickX) < half) {
        const double u = (x - kStickX) / half;
        const double light = litFromUpperLeft(u, 0, std::sqrt(std::max(0.0, 1 - u * u)), 0.2);
        if (y < kTipY + 2.2) return inkOf(shade(kEmberKeys, 0.4 + 0.6 * light * (1 - (y - kTipY) / 2.2)));
        return inkOf(shade(kStickKeys, light));
    }
    if (std::hypot(x - kStickX, y - kTipY) < half) return inkOf(shade(kEmberKeys, 1.0));

    // A thin wisp from the tip up into the puff, fading with height.
    const Puff puff = puffFor(f);
    double density = 0;
    const double rise = kTipY - y;
    if (rise > 0 && rise < 9 + (4 - f) * 3) {
        const double wx = kStickX + 1.3 * std::sin(rise * 0.55 + f * 1.3) * std::min(1.0, rise / 4);
        density = std::max(0.0, 1 - std::abs(x - wx) / 0.9) * 0.55 * std::exp(-rise / 9.0);
    }
    // The puff: overlapping soft lumps, brighter at the top.
    double field = 0, top = 0;
    for (const Lump& l : puff.lumps) {
        const double dx = (x - l.x) / l.r, dy = (y - l.y) / l.r;
        const double g = std::exp(-(dx * dx + dy * dy) * 1.6);
        field += g;
        top += g * -dy;
    }
    const double cover = smoothstep(0.2, 1.1, field) * puff.density;
    if (cover > 0) {
        // Lit from above: the tops of the lumps bright, their undersides in shade.
        const double light = std::clamp(0.55 + 0.5 * top / std::max(field, 1e-6) + 0.15 * cover, 0.0, 1.0);
        density = std::max(density, cover);
        const Rgb c = shade(kSmokeKeys, light);
        return inkOf({c.r * density, c.g * density, c.b * density});
    }
    if (density <= 0) return {};
    const Rgb c = shade(kSmokeKeys, 0.6);
    return inkOf({c.r * density, c.g * density, c.b * density});
}

Bytes makeBlinkerFrames() {
    Bytes out;
    for (int f = 0; f < kBlinkerFrames; ++f) {
        const Bytes frame = bandPicture(kBlinkerSize, kBlinkerSize, 6, kBlinkerBase, kSmoke.last(), 0.01,
                                        [f](double x, double y) { return blinkerInk(f, x, y); });
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

Image previewBlinkerFrames(const Bytes& bytes) {
    return bandPreview(bytes, kBlinkerSize, kBlinkerSize, kBlinkerFrames, kBlinkerBase, 4);
}

// ---- Block. --------------------------------------------------------------------

constexpr int kBlockSize = int(assets::kBlockSide);

Ink8 blockInk(double x, double y) {
    const double r = 3.7, dx = x - 4, dy = y - 4, d = std::hypot(dx, dy);
    if (d > r) return {};
    const double nx = dx / r, ny = dy / r, nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    if (d > r - 0.7) return inkOf(shade(kBlockKeys, 0.12));
    return inkOf(shade(kBlockKeys, 0.1 + 0.85 * litFromUpperLeft(nx, ny, nz, 0.5)));
}

Bytes makeBlockPicture() { return bandPicture(kBlockSize, kBlockSize, 8, kBlockBase, kBlock.last(), 0.2, blockInk); }

Image previewBlockPicture(const Bytes& bytes) { return bandPreview(bytes, kBlockSize, kBlockSize, 1, kBlockBase, 12); }

// ---- Sprite. --------------------------------------------------------------------

constexpr int kSpriteSize = int(assets::kSpriteSide), kSpriteEmptyRows = 13;
constexpr double kMastX = 24;  // the middle of columns 20-27

double roundedBoxDistance(Point p, double x0, double y0, double x1, double y1, double r) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double qx = std::abs(p.x - cx) - ((x1 - x0) / 2 - r), qy = std::abs(p.y - cy) - ((y1 - y0) / 2 - r);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

Rgb steel(double t) { return shade(kSteelKeys, t); }
Rgb edge() { return shade(kSteelKeys, 0.02); }

Ink8 spriteInk(double x, double y) {
    const Point p{x, y};
    // The nozzle at the top of the mast, as wide as the beam, its lens lit.
    if (y >= 13 && y < 17.5 && x >= 20 && x < 28) {
        if (y < 14.2 && x >= 21 && x < 27) return inkOf(shade(kLampKeys, 0.4 + 0.6 * (1 - std::abs(x - kMastX) / 3)));
        if (x < 20.8 || x >= 27.2 || y >= 16.7) return inkOf(edge());
        return inkOf(shade(kBrassKeys, 0.9 - (x - 20) / 8 * 0.8));
    }
    // The mast: a tube with two brass collars.
    for (const double cy : {21.5, 25.5}) {
        if (std::abs(y - cy) < 1.0 && std::abs(x - kMastX) < 2.6) {
            if (y > cy + 0.5 || std::abs(x - kMastX) > 2.1) return inkOf(edge());
            return inkOf(shade(kBrassKeys, 0.95 - 0.7 * (x - kMastX + 2.6) / 5.2));
        }
    }
    if (y >= 17.5 && y < 29 && std::abs(x - kMastX) < 1.8) {
        const double u = (x - kMastX) / 1.8;
        if (std::abs(u) > 0.7) return inkOf(edge());
        return inkOf(steel(litFromUpperLeft(u, 0, std::sqrt(1 - u * u), 0.6)));
    }

    // The cabin: a rounded box with a window, rivets and a stripe.
    const double cabin = roundedBoxDistance(p, 8, 28, 40, 41.5, 4);
    if (cabin < 0) {
        if (cabin > -0.9) return inkOf(edge());
        const double window = roundedBoxDistance(p, 26, 30.5, 36.5, 35.5, 1.5);
        if (window < 0) {
            if (window > -0.7) return inkOf(steel(0.08));
            const bool glint = std::abs((x - 28) - (y - 31) * 1.2) < 1.0 && y < 35;
            return inkOf(shade(kLampKeys, glint ? 1.0 : 0.15 + 0.25 * (y - 30.5) / 5));
        }
        if (y > 36.5 && y < 38.6) return inkOf(shade(kBrassKeys, 0.85 - (x - 8) / 32 * 0.6));
        for (const double rx : {11.5, 16.0, 20.5}) {
            if (std::hypot(x - rx, y - 32.5) < 0.9)
                return inkOf(steel(std::hypot(x - rx + 0.3, y - 32.2) < 0.45 ? 0.95 : 0.25));
        }
        // The box face lit from the upper left, darker towards the bottom.
        const double t = 0.82 - 0.4 * (y - 28) / 13.5 - 0.12 * (x - 8) / 32;
        return inkOf(steel(cabin > -2.0 && y < 31 ? t + 0.12 : t));
    }

    // The track: a dark band round four wheels.
    const double track = roundedBoxDistance(p, 4, 40.5, 44, 49.5, 4.5);
    if (track < 0) {
        if (track > -0.9) return inkOf(edge());
        for (const double wx : {9.5, 19.0, 29.0, 38.5}) {
            const double r = 3.3;
            const double d = std::hypot(x - wx, y - 45);
            if (d < r) {
                if (d > r - 0.6) return inkOf(edge());
                if (d < 1.1) return inkOf(shade(kBrassKeys, 0.9 - 0.2 * (x - wx + y - 45)));
                const double nx = (x - wx) / r, ny = (y - 45) / r;
                return inkOf(
                    steel(0.2 + 0.55 * litFromUpperLeft(nx, ny, std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny)), 0.3)));
            }
        }
        // Tread links along the band.
        const bool link = std::fmod(x + 100, 3.0) < 1.0 && (y < 42 || y > 48);
        return inkOf(steel(link ? 0.32 : 0.16));
    }
    return {};
}

Bytes makeSpritePicture() {
    Bytes px = bandPicture(kSpriteSize, kSpriteSize, 6, kSpriteBase, kLamp.last(), 0.3, spriteInk);
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            const bool mustBeEmpty = y < kSpriteEmptyRows || x < 4 || x >= kSpriteSize - 4;
            require(!mustBeEmpty || px[std::size_t(y) * kSpriteSize + x] == 0,
                    "the sprite leaves its top rows and edge columns empty");
        }
    }
    return px;
}

Image previewSpritePicture(const Bytes& bytes) {
    return bandPreview(bytes, kSpriteSize, kSpriteSize, 1, kSpriteBase, 6);
}

const Registration blinkers{"BlinkerFrames", makeBlinkerFrames, previewBlinkerFrames};
const Registration block{"BlockPicture", makeBlockPicture, previewBlockPicture};
const Registration sprite{"SpritePicture", makeSpritePicture, previewSpritePicture};

}  // namespace
}  // namespace forge
