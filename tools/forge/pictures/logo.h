// Logo lettering: squared capitals built from rounded boxes as signed
// distance fields, shaded as polished metal with a chiselled bevel, in the
// grey ramp's levels. Drawn for the show's title, where a letter's hollow
// must hold the eye block, so the letters' boxes are laid out by the caller.
#pragma once

#include <string_view>
#include <vector>

#include "core/canvas.h"

namespace forge {

struct LogoStyle {
    double top = 0, height = 70;  // the letters' ink rows, y down
    double stem = 7;  // width of the vertical strokes
    double bar = 8;  // height of the horizontal strokes
    double round = 13;  // outer corner radius of the round letters
    double bevel = 2.2;  // width of the chiselled edge
    double depth = 4;  // rows of the letters' sides seen below them
};

// One letter of the word: its glyph and the columns its ink takes.
struct LogoLetter {
    char glyph;
    double left, width;
};

// Whether the lettering has the glyph (O, D, B, A, L).
bool hasLogoGlyph(char c);

// The signed distance from p to a letter's outline, negative inside.
double logoDistance(const LogoLetter& letter, const LogoStyle& style, Point p);

// Paints the letters with their bevel and metal face, and their sides below
// them in darker metal; ink values 0 to 1.
void drawLogo(Canvas& canvas, const std::vector<LogoLetter>& letters, const LogoStyle& style);

}  // namespace forge
