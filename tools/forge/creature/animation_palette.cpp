// AnimationPalette: the colours of the last act. Entries outside the bands
// stay black, and so does the first entry of each effect's band, which is
// what the effects' value 0 shows.
#include "creature/animation_palette.h"

#include "core/forge.h"

namespace forge::anim {

std::array<std::uint8_t, 768> animationPalette() {
    std::array<std::uint8_t, 768> p{};
    std::uint8_t* d = p.data();
    writeRamp(d, kOutline.first, kOutline.count, kOutlineKeys);
    writeRamp(d, kSkin.first, kSkin.count, kSkinKeys);
    writeRamp(d, kBelly.first, kBelly.count, kBellyKeys);
    writeRamp(d, kEyeWhite.first, kEyeWhite.count, kEyeWhiteKeys);
    writeRamp(d, kPupil.first, kPupil.count, kPupilKeys);
    writeRamp(d, kMouth.first, kMouth.count, kMouthKeys);
    writeRamp(d, kBubble.first, kBubble.count, kBubbleKeys);
    d[3 * kGlint] = d[3 * kGlint + 1] = d[3 * kGlint + 2] = 255;

    // The beam: 125 is never drawn, so it only bridges its neighbours.
    const std::uint8_t beam[4][3] = {{0, 0, 0}, {96, 24, 8}, {206, 62, 18}, {255, 194, 56}};
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) d[3 * (kBarBase + i) + c] = beam[i][c];
    }

    writeRamp(d, kBlock.first, kBlock.count, kBlockKeys);
    writeRamp(d, kSteel.first, kSteel.count, kSteelKeys);
    writeRamp(d, kBrass.first, kBrass.count, kBrassKeys);
    writeRamp(d, kLamp.first, kLamp.count, kLampKeys);
    writeRamp(d, kStick.first, kStick.count, kStickKeys);
    writeRamp(d, kEmber.first, kEmber.count, kEmberKeys);
    writeRamp(d, kSmoke.first, kSmoke.count, kSmokeKeys);
    return p;
}

namespace {

Bytes makeAnimationPalette() {
    const auto p = animationPalette();
    return Bytes(p.begin(), p.end());
}

// The 256 entries as 16 x 16 swatches.
Image previewAnimationPalette(const Bytes& palette) {
    Image image(16 * 8, 16 * 8, 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* c = &palette[3 * (std::size_t(y / 8) * 16 + x / 8)];
            if (x % 8 == 7 || y % 8 == 7)
                image.set(x, y, 64, 64, 96);
            else
                image.set(x, y, c[0], c[1], c[2]);
        }
    }
    return image;
}

const Registration registration{"AnimationPalette", makeAnimationPalette, previewAnimationPalette};

}  // namespace
}  // namespace forge::anim
