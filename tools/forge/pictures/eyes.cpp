// EyeSheet: 21 frames of a pair of cartoon eyes, 24 x 16 pixels each, in a
// sheet of 118 rows of 74 bytes: three columns (the pair level, the left eye
// higher, the right eye higher) at bytes 0, 25 and 50 of a row, seven frames
// each at sheet rows 17f. Frame 0 is wide open, frames 1-5 bring the lids down
// until only a thin dim arc of each eye is left, frame 6 is empty.
//
// Colours are the grey ramp 0-31. The background around the eyes is colour 0
// in frames 0 and 6 and colour 32 in frames 1-5, which the scenes only show
// while entry 32 is black. The separator bytes between the frames are never
// drawn; they hold FFh so that a test can tell if one ever is.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/layout.h"
#include "core/canvas.h"
#include "core/forge.h"
#include "pictures/palettes.h"

namespace forge {
namespace {

constexpr int kSheetWidth = int(assets::kEyeSheetRowBytes), kSheetHeight = int(assets::kEyeSheetRows);
constexpr int kFrameWidth = int(assets::kEyeFrameWidth), kFrameHeight = int(assets::kEyeFrameHeight);
constexpr int kFrames = int(assets::kEyeFrames), kColumns = int(assets::kEyeColumns);
constexpr std::uint8_t kSeparator = 0xFF, kLidBackground = 32;
constexpr int kSupersample = 16;

constexpr double kRadius = 5.4;
constexpr double kPupilRadius = 2.3;

struct Eye {
    double cx, cy;
    double lookX;  // pupil offset, so the pair looks at the viewer
};

// How far the upper lid has come down over each frame, 0 open to 1 shut, and
// how bright what is left of the eye still is.
constexpr double kLid[kFrames] = {0.0, 0.24, 0.46, 0.66, 0.82, 0.93, 1.0};
constexpr double kBright[kFrames] = {1.0, 0.96, 0.9, 0.8, 0.7, 0.55, 0.0};

// The lower edge of the upper lid at x, for an eye closed by `lid`: a line
// that starts level across the top of the eye and bends into the curve of
// the eye's lower rim as it comes down, so the last frame is a thin lower arc.
double lidEdge(const Eye& e, double x, double lid) {
    const double dx = std::clamp((x - e.cx) / kRadius, -1.0, 1.0);
    const double rim = e.cy + kRadius * std::sqrt(1 - dx * dx);  // the eye's lower outline
    const double flat = e.cy - kRadius + 2 * kRadius * lid;
    const double bend = lid * lid;
    return flat * (1 - bend) + (rim - 2 * kRadius * (1 - lid)) * bend;
}

void drawEye(Canvas& c, const Eye& e, int frame) {
    const double lid = kLid[frame], bright = kBright[frame];
    if (bright <= 0) return;
    const double px = e.cx + e.lookX, py = e.cy + 0.7;
    c.paint(e.cx - kRadius - 1, e.cy - kRadius - 1, e.cx + kRadius + 1, e.cy + kRadius + 1, [&](double x, double y) {
        const double dx = x - e.cx, dy = y - e.cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > kRadius) return -1.0;
        const double edge = lidEdge(e, x, lid);
        if (frame > 0 && y < edge) return -1.0;
        double v;
        const double pd = std::hypot(x - px, y - py);
        if (pd <= kPupilRadius) {
            // The pupil, with a glint up and to the left.
            v = std::hypot(x - (px - 0.9), y - (py - 0.9)) <= 0.75 ? 1.0 : 0.1;
        } else if (d > kRadius - 0.75) {
            v = 0.6;  // the rim, so the white reads as a ball
        } else {
            // The white, lit from the upper left.
            v = 1.0 - 0.16 * std::clamp((dx + dy) / (2 * kRadius) + 0.5, 0.0, 1.0);
        }
        // The lid's lashes: a dark line along its edge, while there is enough
        // of the eye left to carry it.
        if (frame > 0 && frame < 4 && y < edge + 0.5) v = 0.3;
        return v * bright;
    });
}

std::vector<std::uint8_t> frame(int column, int f) {
    // Column 0 level, column 1 the left eye higher, column 2 the right eye higher.
    const double tilt = column == 0 ? 0.0 : column == 1 ? -1.4 : 1.4;
    const Eye left{6.0, 8.0 + tilt, 0.5}, right{18.0, 8.0 - tilt, -0.5};
    Canvas c(kFrameWidth, kFrameHeight, kSupersample);
    drawEye(c, left, f);
    drawEye(c, right, f);
    std::vector<std::uint8_t> pixels = c.quantize(0, 32);
    if (f >= 1 && f <= 5) {
        for (std::uint8_t& p : pixels) {
            if (p == 0) p = kLidBackground;
        }
    }
    return pixels;
}

Bytes makeEyeSheet() {
    Bytes sheet(std::size_t(kSheetWidth) * kSheetHeight, kSeparator);
    for (int column = 0; column < kColumns; ++column) {
        for (int f = 0; f < kFrames; ++f) {
            const std::vector<std::uint8_t> pixels = frame(column, f);
            for (int y = 0; y < kFrameHeight; ++y) {
                for (int x = 0; x < kFrameWidth; ++x) {
                    sheet[(assets::kEyeFrameRowsApart * f + y) * kSheetWidth + assets::kEyeColumnBytesApart * column +
                          x] = pixels[std::size_t(y) * kFrameWidth + x];
                }
            }
        }
    }
    return sheet;
}

// The sheet through the grey ramp, with the separators shown dark red.
Image previewEyeSheet(const Bytes& sheet) {
    auto palette = greyPalette();
    palette[3 * kSeparator] = 96;
    return indexedImage(sheet.data(), kSheetWidth, kSheetHeight, palette.data(), 6);
}

const Registration registration{"EyeSheet", makeEyeSheet, previewEyeSheet};

}  // namespace
}  // namespace forge
