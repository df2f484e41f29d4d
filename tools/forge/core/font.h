// A geometric stroke typeface: monoline capitals, digits and a little
// punctuation, built from straight strokes and elliptical arcs with round
// ends, drawn onto a Canvas at any size.
//
// Glyphs are designed on the stroke centre lines in units where the cap
// height is 1 (baseline 0, v up); a glyph's body is `width` units wide. When
// drawn, the centre lines are inset by half the stroke weight, so the ink of
// a capital fills exactly [baseline - capHeight, baseline] and the ink of a
// line starts exactly at its x.
#pragma once

#include <string_view>

#include "core/canvas.h"

namespace forge {

struct TextStyle {
    double capHeight = 10;  // pixels, ink top to ink bottom of a capital
    double weight = 1.5;  // stroke width, pixels
    double tracking = 0;  // extra pixels between letters
    double widthScale = 1;  // horizontal scale of the glyphs' design (1 = round O)
};

// The ink width of a line of text: from the left edge of its first letter to
// the right edge of its last. Characters without a glyph count as spaces.
double textWidth(std::string_view text, const TextStyle& style);

// Draws text with its ink starting at x and its baseline at y.
void drawText(Canvas& canvas, std::string_view text, double x, double baseline, const TextStyle& style, float value = 1,
              Ink ink = Ink::Set);

// Draws text centred on centreX.
void drawTextCentred(Canvas& canvas, std::string_view text, double centreX, double baseline, const TextStyle& style,
                     float value = 1, Ink ink = Ink::Set);

// Whether the typeface has a glyph for c (space always counts).
bool hasGlyph(char c);

}  // namespace forge
