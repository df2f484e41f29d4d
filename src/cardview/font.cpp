/*
 * Turns text into pixels: drawText fetches each character's row bytes from glyph and sets just the
 * inked pixels, leaving the picture's background around them.
 */
#include "cardview/font.h"

#include <array>

#include "assets/assets.h"
#include "cardview/font_format.h"

namespace cardview {
namespace {

// Static storage, so a span of it returned by glyph stays valid after the call.
constexpr std::array<std::uint8_t, kGlyphHeight> kBlank{};

}  // namespace

std::span<const std::uint8_t> glyph(char c) {
    using F = FontFormat;
    const std::span<const std::uint8_t> font = assets::ViewFont;
    if (font.size() < F::kHeaderBytes || font[F::kGlyphWidth] != kGlyphWidth || font[F::kGlyphHeight] != kGlyphHeight)
        return kBlank;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const int index = static_cast<unsigned char>(c) - font[F::kFirstChar];
    const std::size_t at = F::kHeaderBytes + std::size_t(index) * kGlyphHeight;
    // A character before the font's first makes index negative and at wrap around; the index < 0
    // test catches it before at is used.
    if (index < 0 || index >= font[F::kGlyphCount] || at + kGlyphHeight > font.size()) return kBlank;
    return font.subspan(at, kGlyphHeight);
}

int drawText(Picture& picture, int x, int y, std::string_view text, Colour ink) {
    for (char c : text) {
        const std::span<const std::uint8_t> rows = glyph(c);
        // A row byte of 4 (binary 100) inks column 0 only, and 1 inks column 2.
        for (int j = 0; j < kGlyphHeight; ++j)
            for (int i = 0; i < kGlyphWidth; ++i)
                if (rows[j] >> (kGlyphWidth - 1 - i) & 1) picture.set(x + i, y + j, ink);
        x += kCellWidth;
    }
    return x;
}

}  // namespace cardview
