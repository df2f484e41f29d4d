// The palette of the last act and the bands its pictures are drawn in. The
// figure's shading ramps share one gradient each between the palette and the
// renderer, so a shade that the renderer computes lands on its own ramp.
#pragma once

#include <array>
#include <cstdint>

#include "assets/layout.h"
#include "core/shaded.h"

namespace forge::anim {

struct Band {
    int first, count;
    int last() const { return first + count - 1; }
};

// The figure (frames and panels).
inline constexpr Band kOutline{3, 8};  // near-black violet outlines
inline constexpr Band kSkin{11, 28};  // the creature's teal-green hide
inline constexpr Band kBelly{39, 16};  // the cream belly patch
inline constexpr Band kEyeWhite{55, 10};
inline constexpr Band kPupil{65, 6};
inline constexpr Band kMouth{71, 9};  // mouth, tongue
inline constexpr Band kBubble{80, 15};  // speech-bubble greys
inline constexpr int kGlint = 95;  // pure white
inline constexpr Band kFigure{3, 77};  // everything the creature may use (3-79)

// The overlay effects: each picture's value v is shown as entry band + v.
inline constexpr int kBarBase = assets::kBarColours;  // 124 black edge, 126 red-orange, 127 amber
inline constexpr int kBlockBase = assets::kBlockColours;
inline constexpr Band kBlock{129, 19};
inline constexpr int kSpriteBase = assets::kSpriteColours;
inline constexpr Band kSteel{161, 24};
inline constexpr Band kBrass{185, 4};
inline constexpr Band kLamp{189, 3};
inline constexpr int kBlinkerBase = assets::kBlinkerColours;
inline constexpr Band kStick{193, 8};
inline constexpr Band kEmber{201, 4};
inline constexpr Band kSmoke{205, 37};

inline constexpr ColourKey kOutlineKeys[] = {{0, {6, 5, 14}}, {1, {52, 40, 74}}};
inline constexpr ColourKey kSkinKeys[] = {
    {0, {14, 40, 52}}, {0.3, {24, 100, 96}}, {0.62, {58, 168, 116}}, {0.85, {130, 216, 128}}, {1, {218, 250, 180}}};
inline constexpr ColourKey kBellyKeys[] = {
    {0, {112, 82, 54}}, {0.45, {206, 170, 100}}, {0.8, {246, 222, 150}}, {1, {255, 250, 224}}};
inline constexpr ColourKey kEyeWhiteKeys[] = {{0, {96, 104, 140}}, {0.6, {206, 212, 230}}, {1, {255, 255, 255}}};
inline constexpr ColourKey kPupilKeys[] = {{0, {8, 8, 24}}, {1, {70, 60, 150}}};
inline constexpr ColourKey kMouthKeys[] = {
    {0, {48, 6, 22}}, {0.4, {140, 24, 48}}, {0.75, {226, 84, 110}}, {1, {255, 168, 180}}};
inline constexpr ColourKey kBubbleKeys[] = {{0, {46, 48, 60}}, {0.5, {140, 144, 156}}, {1, {240, 240, 236}}};

inline constexpr ColourKey kBlockKeys[] = {
    {0, {56, 18, 6}}, {0.35, {176, 64, 10}}, {0.7, {250, 136, 24}}, {0.9, {255, 200, 90}}, {1, {255, 244, 200}}};
inline constexpr ColourKey kSteelKeys[] = {
    {0, {16, 20, 30}}, {0.4, {70, 82, 100}}, {0.75, {150, 162, 178}}, {1, {236, 242, 250}}};
inline constexpr ColourKey kBrassKeys[] = {{0, {90, 54, 16}}, {1, {230, 180, 70}}};
inline constexpr ColourKey kLampKeys[] = {{0, {20, 120, 60}}, {1, {170, 255, 190}}};
inline constexpr ColourKey kStickKeys[] = {{0, {30, 18, 14}}, {1, {150, 104, 70}}};
inline constexpr ColourKey kEmberKeys[] = {{0, {150, 30, 10}}, {1, {255, 200, 80}}};
inline constexpr ColourKey kSmokeKeys[] = {{0, {14, 14, 18}}, {0.5, {100, 102, 112}}, {1, {228, 228, 232}}};

// AnimationPalette in its stored form, 8-bit components.
std::array<std::uint8_t, 768> animationPalette();

// The gradient's colour at t (0 dark .. 1 light).
inline Rgb shade(std::span<const ColourKey> keys, double t) { return gradient(keys, std::clamp(t, 0.0, 1.0)); }

}  // namespace forge::anim
