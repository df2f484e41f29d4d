// PackedPictureA and PackedPictureB: the title page and the credits page,
// lettering on black in the grey ramp (white, and the show's title in
// bevelled metal), packed with the run-length code.
//
// The scenes show fixed bands of whole rows of these pictures, so each line
// of lettering is drawn on its own and checked against the rows its band
// allows; a line that strays makes the forge fail rather than be cut off on
// the screen.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/canvas.h"
#include "core/font.h"
#include "core/forge.h"
#include "core/pack.h"
#include "display/rle.h"
#include "pictures/logo.h"
#include "pictures/palettes.h"

namespace forge {
namespace {

constexpr int kWidth = 320, kHeight = 200, kSupersample = 8;
constexpr int kLevels = 32;
// Coverage this faint is invisible in the ramp; dropping it keeps the
// background clean and the runs long.
constexpr std::uint8_t kFaintest = 3;

using Picture = std::vector<std::uint8_t>;

struct Band {
    int first, last;  // the rows the line's ink may take
};

// Adds one line of lettering, drawn by `draw` on a canvas of its own, to the
// picture, after checking that its ink stays within `band`.
template <class Draw>
void addLine(Picture& picture, const char* what, Band band, Draw draw) {
    Canvas canvas(kWidth, kHeight, kSupersample);
    draw(canvas);
    Picture line = canvas.quantize(0, kLevels);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t& p = line[std::size_t(y) * kWidth + x];
            if (p < kFaintest) p = 0;
            if (p != 0 && (y < band.first || y > band.last)) {
                std::fprintf(stderr, "forge: %s has ink at row %d, outside rows %d-%d\n", what, y, band.first,
                             band.last);
                std::exit(1);
            }
        }
    }
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = std::max(picture[i], line[i]);
}

// The group's name and the title: large letters.
TextStyle displayStyle(double capHeight) {
    TextStyle s;
    s.capHeight = capHeight;
    s.weight = capHeight * 0.135;
    s.widthScale = 0.85;
    return s;
}

// The small lines: small capitals, letter-spaced.
TextStyle smallStyle(double capHeight, double tracking) {
    TextStyle s;
    s.capHeight = capHeight;
    s.weight = capHeight * 0.16;
    s.widthScale = 0.9;
    s.tracking = tracking;
    return s;
}

// The eye block that sits inside the title's O: columns 12-35 of rows
// 125-140, where the timeline opens the eyes (screen row 80, column 12).
constexpr int kEyeLeft = 12, kEyeTop = 125, kEyeWidth = 24, kEyeHeight = 16;
// Clear background wanted around it inside the O.
constexpr int kEyeMargin = 1;
// The O's left stroke ends just short of the eye block, which fixes the
// title's left edge at column 4; the word ends further in from the right
// edge, so that it does not run to the page's rim, and the letters are narrow
// enough to leave air between them.
constexpr double kTitleRightMargin = 12;

// The title's lettering fills the rows of its band with a little room above
// and below.
LogoStyle titleStyle() {
    LogoStyle s;
    s.top = 108;
    s.height = 71;
    s.bar = 9;
    s.round = 12;
    return s;
}

std::vector<LogoLetter> titleLetters() {
    const LogoStyle s = titleStyle();
    const double left = kEyeLeft - kEyeMargin - s.stem;
    const double oWidth = 2 * (s.stem + kEyeMargin) + kEyeWidth + 2;
    struct Glyph {
        char c;
        double width;
    };
    const Glyph glyphs[] = {{'O', oWidth}, {'D', 38}, {'D', 38}, {'B', 37}, {'A', 40}, {'L', 31}, {'L', 31}};
    double inked = 0;
    for (const Glyph& g : glyphs) inked += g.width;
    const double spacing = (kWidth - kTitleRightMargin - left - inked) / (std::size(glyphs) - 1);
    std::vector<LogoLetter> letters;
    double x = left;
    for (const Glyph& g : glyphs) {
        letters.push_back({g.c, x, g.width});
        x += g.width + spacing;
    }
    return letters;
}

Picture titlePage() {
    Picture picture(std::size_t(kWidth) * kHeight, 0);
    addLine(picture, "the group's name", {11, 56}, [](Canvas& c) {
        TextStyle s = displayStyle(44);
        s.tracking = 7;
        drawTextCentred(c, "RETRACE", kWidth / 2.0, 55.5, s);
    });
    addLine(picture, "PRESENTS", {63, 79},
            [](Canvas& c) { drawTextCentred(c, "PRESENTS", kWidth / 2.0, 77.5, smallStyle(12, 5)); });
    addLine(picture, "AN INTRO CALLED", {85, 103},
            [](Canvas& c) { drawTextCentred(c, "AN INTRO CALLED", kWidth / 2.0, 97.5, smallStyle(12, 4)); });
    addLine(picture, "the title", {105, 184}, [](Canvas& c) { drawLogo(c, titleLetters(), titleStyle()); });
    for (int y = kEyeTop - kEyeMargin; y < kEyeTop + kEyeHeight + kEyeMargin; ++y) {
        for (int x = kEyeLeft - kEyeMargin; x < kEyeLeft + kEyeWidth + kEyeMargin; ++x) {
            if (picture[std::size_t(y) * kWidth + x] != 0) {
                std::fprintf(stderr, "forge: the title's O does not leave room for the eyes at (%d, %d)\n", x, y);
                std::exit(1);
            }
        }
    }
    return picture;
}

Picture creditsPage() {
    Picture picture(std::size_t(kWidth) * kHeight, 0);
    addLine(picture, "CREDITS", {25, 42}, [](Canvas& c) {
        TextStyle s = smallStyle(17, 7);
        s.weight = 2.8;
        drawTextCentred(c, "CREDITS", kWidth / 2.0, 42.5, s);
    });
    // Who made what, in the title's manner: the role in the small spaced
    // capitals of PRESENTS, dimmer, ending at the gutter; the maker in the
    // letters of the group's name after it, on the same baseline. The
    // pictures and the music are the forge's, which is the group's too; the
    // chips the show runs on take the last line as its cast.
    constexpr double gutterLeft = 124, gutterRight = 134, rightEdge = kWidth - 12;
    struct Credit {
        const char* role;
        const char* name;
        Band band;
        double baseline;
    };
    const Credit credits[] = {
        // clang-format off
      {"CODE", "RETRACE", {61, 80}, 76.5},
      {"PICTURES", "THE FORGE", {81, 99}, 95.5},
      {"MUSIC", "THE FORGE", {101, 119}, 114.5},
      {"FORGED BY", "RETRACE", {123, 142}, 137.5},
      {"STARRING", "VGA PIT PIC GF1", {145, 164}, 160.5},
        // clang-format on
    };
    for (const Credit& credit : credits) {
        addLine(picture, credit.name, credit.band, [&](Canvas& c) {
            const TextStyle role = smallStyle(8, 2.5);
            TextStyle name = displayStyle(13);
            name.tracking = 2;
            if (gutterRight + textWidth(credit.name, name) > rightEdge) {
                std::fprintf(stderr, "forge: the credit %s runs past column %g\n", credit.name, rightEdge);
                std::exit(1);
            }
            drawText(c, credit.role, gutterLeft - textWidth(credit.role, role), credit.baseline, role, 0.62f);
            drawText(c, credit.name, gutterRight, credit.baseline, name);
        });
    }
    return picture;
}

Bytes makePictureA() { return packRle(titlePage()); }
Bytes makePictureB() { return packRle(creditsPage()); }

// The unpacked picture through the grey ramp.
Image previewPicture(const Bytes& packed) {
    Picture picture(std::size_t(kWidth) * kHeight, 0);
    display::decodeRle(packed, picture);
    PackStats stats;
    packRle(picture, &stats);
    std::printf("%zu packed bytes: %zu runs, %zu literals, longest run %zu, longest literal %zu\n", packed.size(),
                stats.runs, stats.literals, stats.longestRun, stats.longestLiteral);
    const auto palette = greyPalette();
    return indexedImage(picture.data(), kWidth, kHeight, palette.data(), 3);
}

const Registration a{"PackedPictureA", makePictureA, previewPicture};
const Registration b{"PackedPictureB", makePictureB, previewPicture};

}  // namespace
}  // namespace forge
