// GreyPalette and BlackPalette.
#include "pictures/palettes.h"

#include "core/forge.h"

namespace forge {

std::array<std::uint8_t, 768> greyPalette() {
    std::array<std::uint8_t, 768> palette{};
    for (std::size_t i = 0; i < kGreyLevels.size(); ++i) {
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = kGreyLevels[i];
    }
    return palette;
}

namespace {

Bytes makeGreyPalette() {
    const auto palette = greyPalette();
    return Bytes(palette.begin(), palette.end());
}

// BlackPalette is stored in DAC form, but all zero is the same in any form.
Bytes makeBlackPalette() { return Bytes(768, 0); }

// A palette's sheet: its 256 entries as 16 x 16 swatches.
Image previewPalette(const Bytes& palette) {
    Image image(16 * 8, 16 * 8, 2);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t entry = std::size_t(y / 8) * 16 + x / 8;
            const bool border = x % 8 == 7 || y % 8 == 7;
            const std::uint8_t* c = &palette[3 * entry];
            if (border)
                image.set(x, y, 64, 64, 96);
            else
                image.set(x, y, c[0], c[1], c[2]);
        }
    }
    return image;
}

const Registration grey{"GreyPalette", makeGreyPalette, previewPalette};
const Registration black{"BlackPalette", makeBlackPalette, previewPalette};

}  // namespace
}  // namespace forge
