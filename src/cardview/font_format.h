// The view's bitmap font as the forge writes it and the view reads it:
// constants only, so the forge includes it without the program.
//
// A header (glyph width, glyph height, first character, glyph count) and then
// one byte per row of each glyph, top row first, in character order; bit
// (width - 1 - x) of a row is the pixel in column x. Characters are printable
// ASCII from the first on; lower case is drawn as upper case.
#pragma once

#include <cstdint>

namespace cardview {

struct FontFormat {
    static constexpr std::uint32_t kGlyphWidth = 0;
    static constexpr std::uint32_t kGlyphHeight = 1;
    static constexpr std::uint32_t kFirstChar = 2;
    static constexpr std::uint32_t kGlyphCount = 3;
    static constexpr std::uint32_t kHeaderBytes = 4;
};

}  // namespace cardview
