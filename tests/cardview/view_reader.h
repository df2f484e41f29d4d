// Reading the view back as a viewer does: the text in a row of cells, glyph
// by glyph against the font, and which ink it is drawn in.
#pragma once

#include <string>

#include "cardview/font.h"
#include "cardview/picture.h"

namespace cardview_test {

// Ink is lighter than 0x70 in some component; the view's grounds are darker.
inline bool isInk(cardview::Colour c) { return c.r >= 0x70 || c.g >= 0x70 || c.b >= 0x70; }

// The characters of `cells` cells from (x, y), each the printable character
// whose glyph matches the ink exactly, or '?' when none does.
inline std::string readText(const cardview::Picture& p, int x, int y, int cells) {
    std::string text;
    for (int n = 0; n < cells; ++n, x += cardview::kCellWidth) {
        char found = '?';
        for (char c = ' '; c <= '_' && found == '?'; ++c) {
            const auto rows = cardview::glyph(c);
            bool same = true;
            for (int j = 0; j < cardview::kGlyphHeight && same; ++j)
                for (int i = 0; i < cardview::kGlyphWidth && same; ++i)
                    same = (rows[j] >> (cardview::kGlyphWidth - 1 - i) & 1) == isInk(p.at(x + i, y + j));
            if (same) found = c;
        }
        text += found;
    }
    return text;
}

// The colour of the first ink pixel in the cells, or black when there is none.
inline cardview::Colour inkOf(const cardview::Picture& p, int x, int y, int cells) {
    for (int i = 0; i < cells * cardview::kCellWidth; ++i)
        for (int j = 0; j < cardview::kGlyphHeight; ++j)
            if (isInk(p.at(x + i, y + j))) return p.at(x + i, y + j);
    return {};
}

}  // namespace cardview_test
