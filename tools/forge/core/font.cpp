/*
 * Draws text as strokes of one weight along centre lines kept in a table of design units. Each
 * character is looked up, its strokes are scaled by the style and passed to the canvas, and the
 * pen moves on by advance. textWidth adds up the same advances, so measured and drawn text agree,
 * and drawTextCentred relies on that to place its start.
 */
#include "core/font.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace forge {
namespace {

constexpr double kDegree = 3.141592653589793 / 180;

// One centre-line stroke of a glyph: a line, or an elliptical arc whose
// angles are in degrees, counter-clockwise in the glyph's v-up space.
struct Stroke {
    // Decides how a to d are read; from and to are left at 0 for a line.
    enum Kind { Line, Arc } kind;
    double a, b, c, d;  // line: u0 v0 u1 v1; arc: centre u, v, radii u, v
    double from, to;  // arc only
};

constexpr Stroke L(double u0, double v0, double u1, double v1) { return {Stroke::Line, u0, v0, u1, v1, 0, 0}; }
// The order of the angles sets the direction of travel: 90 to -90 runs from the top through the
// right side to the bottom, as in the bowl of 'B'.
constexpr Stroke A(double cu, double cv, double ru, double rv, double from, double to) {
    return {Stroke::Arc, cu, cv, ru, rv, from, to};
}
// A line of no length, which the canvas's round ends turn into a disc as wide as the stroke
// weight.
constexpr Stroke Dot(double u, double v) { return L(u, v, u, v); }

// u runs rightwards from the left centre line, and v from 0 at the baseline to 1 at capital
// height. Parts may go below 0, such as the tail of 'Q' and the comma.
struct Glyph {
    char c;
    // Measured along centre lines, without the stroke's thickness, so 'I' and '.' have width 0.
    double width;  // body width in units
    double left, right;  // side bearings in units, negative for round or open sides
    std::vector<Stroke> strokes;
};

// The typeface. Round sides get a small negative bearing and open diagonal
// sides a larger one, so that the space between letters looks even.
const std::vector<Glyph>& typeface() {
    // Built on the first call and kept from then on, so pointers and references to its glyphs stay
    // valid. There are no lower-case letters; text using them gets blanks.
    static const std::vector<Glyph> glyphs = {
        // clang-format off
      {'A', 0.86, -0.08, -0.08, {L(0, 0, 0.43, 1), L(0.43, 1, 0.86, 0), L(0.15, 0.34, 0.71, 0.34)}},
      {'B', 0.60, 0, -0.02,
       {L(0, 0, 0, 1), L(0, 1, 0.32, 1), A(0.32, 0.755, 0.245, 0.245, 90, -90), L(0, 0.51, 0.34, 0.51),
        A(0.34, 0.255, 0.255, 0.255, 90, -90), L(0, 0, 0.34, 0)}},
      {'C', 0.90, -0.04, -0.08, {A(0.5, 0.5, 0.5, 0.5, 45, 315)}},
      {'D', 0.74, 0, -0.04, {L(0, 0, 0, 1), L(0, 1, 0.24, 1), L(0, 0, 0.24, 0), A(0.24, 0.5, 0.5, 0.5, 90, -90)}},
      {'E', 0.54, 0, -0.02, {L(0, 0, 0, 1), L(0, 1, 0.54, 1), L(0, 0.5, 0.46, 0.5), L(0, 0, 0.54, 0)}},
      {'F', 0.52, 0, -0.04, {L(0, 0, 0, 1), L(0, 1, 0.52, 1), L(0, 0.5, 0.44, 0.5)}},
      {'G', 1.00, -0.04, -0.02, {A(0.5, 0.5, 0.5, 0.5, 40, 360), L(0.58, 0.5, 1.0, 0.5)}},
      {'H', 0.70, 0, 0, {L(0, 0, 0, 1), L(0.7, 0, 0.7, 1), L(0, 0.5, 0.7, 0.5)}},
      {'I', 0.00, 0, 0, {L(0, 0, 0, 1)}},
      {'J', 0.48, -0.02, 0, {L(0.48, 1, 0.48, 0.26), A(0.24, 0.26, 0.24, 0.26, 0, -180)}},
      {'K', 0.64, 0, -0.06, {L(0, 0, 0, 1), L(0.62, 1, 0, 0.36), L(0.22, 0.57, 0.64, 0)}},
      {'L', 0.50, 0, -0.06, {L(0, 1, 0, 0), L(0, 0, 0.5, 0)}},
      {'M', 0.88, 0, 0, {L(0, 0, 0, 1), L(0, 1, 0.44, 0.22), L(0.44, 0.22, 0.88, 1), L(0.88, 1, 0.88, 0)}},
      {'N', 0.72, 0, 0, {L(0, 0, 0, 1), L(0, 1, 0.72, 0), L(0.72, 0, 0.72, 1)}},
      {'O', 1.00, -0.04, -0.04, {A(0.5, 0.5, 0.5, 0.5, 0, 360)}},
      {'P', 0.58, 0, -0.04, {L(0, 0, 0, 1), L(0, 1, 0.32, 1), A(0.32, 0.74, 0.26, 0.26, 90, -90),
                            L(0, 0.48, 0.32, 0.48)}},
      {'Q', 1.00, -0.04, -0.04, {A(0.5, 0.5, 0.5, 0.5, 0, 360), L(0.64, 0.3, 0.98, -0.04)}},
      {'R', 0.62, 0, -0.04, {L(0, 0, 0, 1), L(0, 1, 0.32, 1), A(0.32, 0.74, 0.26, 0.26, 90, -90),
                            L(0, 0.48, 0.32, 0.48), L(0.30, 0.48, 0.62, 0)}},
      {'S', 0.58, -0.02, -0.02, {A(0.29, 0.755, 0.26, 0.245, 25, 270), A(0.29, 0.255, 0.29, 0.255, 90, -155)}},
      {'T', 0.66, -0.06, -0.06, {L(0, 1, 0.66, 1), L(0.33, 1, 0.33, 0)}},
      {'U', 0.68, 0, 0, {L(0, 1, 0, 0.34), A(0.34, 0.34, 0.34, 0.34, 180, 360), L(0.68, 0.34, 0.68, 1)}},
      {'V', 0.80, -0.08, -0.08, {L(0, 1, 0.4, 0), L(0.4, 0, 0.8, 1)}},
      {'W', 1.12, -0.06, -0.06, {L(0, 1, 0.28, 0), L(0.28, 0, 0.56, 1), L(0.56, 1, 0.84, 0), L(0.84, 0, 1.12, 1)}},
      {'X', 0.68, -0.06, -0.06, {L(0, 1, 0.68, 0), L(0, 0, 0.68, 1)}},
      {'Y', 0.72, -0.08, -0.08, {L(0, 1, 0.36, 0.48), L(0.72, 1, 0.36, 0.48), L(0.36, 0.48, 0.36, 0)}},
      {'Z', 0.62, -0.02, -0.02, {L(0, 1, 0.62, 1), L(0.62, 1, 0, 0), L(0, 0, 0.62, 0)}},
      {'0', 0.62, -0.02, -0.02, {A(0.31, 0.5, 0.31, 0.5, 0, 360)}},
      {'1', 0.30, 0.04, 0, {L(0.0, 0.82, 0.3, 1), L(0.3, 1, 0.3, 0)}},
      {'2', 0.60, -0.02, 0, {A(0.3, 0.7, 0.3, 0.3, 160, -35), L(0.546, 0.528, 0, 0), L(0, 0, 0.6, 0)}},
      {'3', 0.60, -0.02, -0.02, {A(0.29, 0.755, 0.26, 0.245, 150, -90), A(0.29, 0.265, 0.31, 0.265, 90, -150)}},
      {'4', 0.66, -0.02, 0, {L(0.5, 0, 0.5, 1), L(0.5, 1, 0, 0.3), L(0, 0.3, 0.66, 0.3)}},
      {'5', 0.60, -0.02, -0.02, {L(0.56, 1, 0.06, 1), L(0.06, 1, 0.03, 0.56), A(0.29, 0.31, 0.31, 0.31, 125, -145)}},
      {'6', 0.60, -0.02, -0.02, {A(0.3, 0.3, 0.3, 0.3, 0, 360), L(0.46, 1, 0.04, 0.4)}},
      {'7', 0.60, -0.02, -0.06, {L(0, 1, 0.6, 1), L(0.6, 1, 0.16, 0)}},
      {'8', 0.60, -0.02, -0.02, {A(0.3, 0.76, 0.25, 0.24, 0, 360), A(0.3, 0.27, 0.3, 0.27, 0, 360)}},
      {'9', 0.60, -0.02, -0.02, {A(0.3, 0.7, 0.3, 0.3, 0, 360), L(0.56, 0.6, 0.14, 0)}},
      {'.', 0.00, 0.04, 0.04, {Dot(0, 0)}},
      {',', 0.08, 0.02, 0.02, {L(0.08, 0, 0, -0.2)}},
      {':', 0.00, 0.04, 0.04, {Dot(0, 0), Dot(0, 0.56)}},
      {'!', 0.00, 0.04, 0.04, {L(0, 1, 0, 0.3), Dot(0, 0)}},
      {'?', 0.54, -0.02, -0.02, {A(0.27, 0.73, 0.27, 0.27, 160, -60), L(0.405, 0.496, 0.27, 0.34), Dot(0.27, 0)}},
      {'-', 0.40, 0, 0, {L(0, 0.45, 0.4, 0.45)}},
      {'\'', 0.00, 0.02, 0.02, {L(0, 1, 0, 0.74)}},
      {'/', 0.50, -0.04, -0.04, {L(0, 0, 0.5, 1)}},
      {' ', 0.40, 0, 0, {}},
        // clang-format on
    };
    return glyphs;
}

// A linear search returning a pointer into the table, or null when the character has no entry.
const Glyph* findGlyph(char c) {
    for (const Glyph& g : typeface()) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

const Glyph& glyphOrSpace(char c) {
    const Glyph* g = findGlyph(c);
    // The fallback is dereferenced unchecked, so the table must keep its ' ' entry.
    return g ? *g : *findGlyph(' ');
}

// The pixels per design unit of the glyphs' centre lines.
double unitX(const TextStyle& s) { return (s.capHeight - s.weight) * s.widthScale; }
// Half the weight sticks out beyond the centre lines at top and bottom, so it is taken off the
// height first: a capHeight of 20 with weight 3 leaves 17 pixels per unit, and the ink is 20 high
// again. widthScale changes only the horizontal unit, never the stroke's thickness.
double unitY(const TextStyle& s) { return s.capHeight - s.weight; }

// The advance from one letter's ink start to the next one's.
double advance(const Glyph& g, const Glyph* next, const TextStyle& s) {
    // Adds half a weight of ink on each side, except for a space, which has no ink. At 17 pixels
    // per unit, weight 3 and widthScale 1, 'A' is 0.86 * 17 + 3 = 17.62 wide.
    const double body = g.width * unitX(s) + (g.c == ' ' ? 0 : s.weight);
    // The bearings of both facing sides add up, scaled by height so that widthScale leaves them
    // alone. For 'A' before 'V' they make -0.16 * 17 = -2.72, an advance of 14.9 without tracking.
    const double bearings = (g.right + (next ? next->left : 0)) * unitY(s);
    return body + bearings + s.tracking;
}

}  // namespace

// Tells a real glyph from the blank that drawing would put in its place; a space counts as real.
bool hasGlyph(char c) { return findGlyph(c) != nullptr; }

// Measures from the first letter's ink start to the last one's ink end; empty text gives 0.
double textWidth(std::string_view text, const TextStyle& style) {
    double width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& g = glyphOrSpace(text[i]);
        if (i + 1 < text.size()) {
            width += advance(g, &glyphOrSpace(text[i + 1]), style);
        } else {
            // The last letter adds no bearing or tracking, as nothing follows it: "AV" in the
            // style above is 14.9 + 16.6 = 31.5. A trailing space still adds its width.
            width += g.width * unitX(style) + (g.c == ' ' ? 0 : style.weight);
        }
    }
    return width;
}

void drawText(Canvas& canvas, std::string_view text, double x, double baseline, const TextStyle& s, float value,
              Ink ink) {
    const double ux = unitX(s), uy = unitY(s), half = s.weight / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& g = glyphOrSpace(text[i]);
        // The half weight moves the centre lines inwards, so that the ink starts at x and stands
        // on the baseline. With weight 3 and baseline 100, v = 0 lands at 98.5 and its stroke
        // reaches down to 100.
        auto at = [&](double u, double v) { return Point{x + half + u * ux, baseline - half - v * uy}; };
        for (const Stroke& st : g.strokes) {
            if (st.kind == Stroke::Line) {
                canvas.strokeLine(at(st.a, st.b), at(st.c, st.d), s.weight, value, ink);
            } else {
                // Glyph angles turn counter-clockwise with v up; on the canvas y
                // points down, so they are negated.
                canvas.strokeArc(at(st.a, st.b), st.c * ux, st.d * uy, -st.from * kDegree, -st.to * kDegree, s.weight,
                                 value, ink);
            }
        }
        // Must stay the same step as in textWidth, or centred text would drift off its centre.
        if (i + 1 < text.size()) x += advance(g, &glyphOrSpace(text[i + 1]), s);
    }
}

void drawTextCentred(Canvas& canvas, std::string_view text, double centreX, double baseline, const TextStyle& style,
                     float value, Ink ink) {
    // Trailing spaces count in the width, so they shift the visible letters to the left.
    drawText(canvas, text, centreX - textWidth(text, style) / 2, baseline, style, value, ink);
}

}  // namespace forge
