// The view's bitmap font: capitals, digits and ASCII punctuation, three
// pixels wide and five tall, drawn here pixel by pixel so that they read at
// 1x beside each other in a four-by-six cell (the format in
// src/cardview/font_format.h). Zero and O differ (square and round), and so do
// D and 0, B and 8, for the hexadecimal numbers the view is full of.
#include <array>
#include <string_view>

#include "cardview/font_format.h"
#include "core/forge.h"
#include "core/shaded.h"

namespace forge {
namespace {

constexpr int kWidth = 3, kHeight = 5;
constexpr char kFirst = ' ';

// One glyph per character from the space to the underscore, each as five
// rows of three, '#' for ink.
constexpr std::array<std::string_view, 64> kGlyphs = {
    // clang-format off
    "... ... ... ... ...",  // space
    ".#. .#. .#. ... .#.",  // !
    "#.# #.# ... ... ...",  // "
    "#.# ### #.# ### #.#",  // #
    ".## ##. .#. .## ##.",  // $
    "#.. ..# .#. #.. ..#",  // %
    ".#. #.# .#. #.# .##",  // &
    ".#. .#. ... ... ...",  // '
    "..# .#. .#. .#. ..#",  // (
    "#.. .#. .#. .#. #..",  // )
    "... #.# .#. #.# ...",  // *
    "... .#. ### .#. ...",  // +
    "... ... ... .#. #..",  // ,
    "... ... ### ... ...",  // -
    "... ... ... ... .#.",  // .
    "..# ..# .#. #.. #..",  // /
    "### #.# #.# #.# ###",  // 0
    ".#. ##. .#. .#. ###",  // 1
    "##. ..# .#. #.. ###",  // 2
    "##. ..# .#. ..# ##.",  // 3
    "#.# #.# ### ..# ..#",  // 4
    "### #.. ##. ..# ##.",  // 5
    ".## #.. ### #.# ###",  // 6
    "### ..# .#. .#. .#.",  // 7
    "### #.# ### #.# ###",  // 8
    "### #.# ### ..# ##.",  // 9
    "... .#. ... .#. ...",  // :
    "... .#. ... .#. #..",  // ;
    "..# .#. #.. .#. ..#",  // <
    "... ### ... ### ...",  // =
    "#.. .#. ..# .#. #..",  // >
    "##. ..# .#. ... .#.",  // ?
    ".#. #.# ### #.. .##",  // @
    ".#. #.# ### #.# #.#",  // A
    "##. #.# ##. #.# ##.",  // B
    ".## #.. #.. #.. .##",  // C
    "##. #.# #.# #.# ##.",  // D
    "### #.. ##. #.. ###",  // E
    "### #.. ##. #.. #..",  // F
    ".## #.. #.# #.# .##",  // G
    "#.# #.# ### #.# #.#",  // H
    "### .#. .#. .#. ###",  // I
    "..# ..# ..# #.# .#.",  // J
    "#.# #.# ##. #.# #.#",  // K
    "#.. #.. #.. #.. ###",  // L
    "#.# ### ### #.# #.#",  // M
    "##. #.# #.# #.# #.#",  // N
    ".#. #.# #.# #.# .#.",  // O
    "##. #.# ##. #.. #..",  // P
    ".#. #.# #.# ##. .##",  // Q
    "##. #.# ##. #.# #.#",  // R
    ".## #.. .#. ..# ##.",  // S
    "### .#. .#. .#. .#.",  // T
    "#.# #.# #.# #.# ###",  // U
    "#.# #.# #.# #.# .#.",  // V
    "#.# #.# ### ### #.#",  // W
    "#.# #.# .#. #.# #.#",  // X
    "#.# #.# .#. .#. .#.",  // Y
    "### ..# .#. #.. ###",  // Z
    "##. #.. #.. #.. ##.",  // [
    "#.. #.. .#. ..# ..#",  // backslash
    ".## ..# ..# ..# .##",  // ]
    ".#. #.# ... ... ...",  // ^
    "... ... ... ... ###",  // _
    // clang-format on
};

Bytes makeViewFont() {
    using F = cardview::FontFormat;
    Bytes b(F::kHeaderBytes, 0);
    b[F::kGlyphWidth] = kWidth;
    b[F::kGlyphHeight] = kHeight;
    b[F::kFirstChar] = kFirst;
    b[F::kGlyphCount] = kGlyphs.size();
    for (std::string_view g : kGlyphs) {
        require(g.size() == kHeight * (kWidth + 1) - 1, "a glyph of the view's font is not 3x5");
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t row = 0;
            for (int x = 0; x < kWidth; ++x)
                if (g[y * (kWidth + 1) + x] == '#') row |= std::uint8_t(1 << (kWidth - 1 - x));
            b.push_back(row);
        }
    }
    return b;
}

// Every glyph in rows of 16, in cells of four by six, white on dark blue.
Image previewViewFont(const Bytes& b) {
    using F = cardview::FontFormat;
    const int count = b[F::kGlyphCount], perRow = 16, cellW = kWidth + 1, cellH = kHeight + 1;
    Image image(perRow * cellW + 1, (count + perRow - 1) / perRow * cellH + 1, 6);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.set(x, y, 16, 20, 40);
    for (int g = 0; g < count; ++g)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (b[F::kHeaderBytes + g * kHeight + y] >> (kWidth - 1 - x) & 1)
                    image.set(1 + g % perRow * cellW + x, 1 + g / perRow * cellH + y, 240, 240, 230);
    return image;
}

const Registration registration{"ViewFont", makeViewFont, previewViewFont};

}  // namespace
}  // namespace forge
