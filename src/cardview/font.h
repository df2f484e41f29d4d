// The view's bitmap font (made by the forge, the asset ViewFont): glyphs
// of 3x5 pixels in cells of 4x6, so that text at 1x stays one pixel apart.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cardview/picture.h"

namespace cardview {

inline constexpr int kCellWidth = 4, kCellHeight = 6;
inline constexpr int kGlyphWidth = 3, kGlyphHeight = 5;

// The rows of the glyph for c (lower case as upper case; characters the font
// lacks as a blank), bit (kGlyphWidth - 1 - x) for column x.
std::span<const std::uint8_t> glyph(char c);

// Draws text with its first cell's top left at (x, y); returns the x after it.
int drawText(Picture& picture, int x, int y, std::string_view text, Colour ink);

}  // namespace cardview
