// The small mechanical scene redrawn on every pass of the animation loop: five
// blinkers along the top, five blocks dropping below them, the machine moving
// to and fro along the bottom and the beam flashing above its mast.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/layout.h"
#include "display/display.h"

namespace animation {

using assets::kBlinkerBytes;  // one frame of BlinkerFrames
using assets::kBlinkerFrameCount;
using assets::kBlinkerSide;
using assets::kBlockSide;
using assets::kSpriteSide;

// Each effect's pictures store small values that drawing moves into its band
// of the palette; the band's first colour is black, so there is no transparency.
using assets::kBarColours;
using assets::kBlinkerColours;
using assets::kBlockColours;
using assets::kSpriteColours;

// The switches are set by the script's `Store` entries and never cleared.
struct OverlayState {
    std::uint16_t blinker1On = 0;
    std::uint16_t barOn = 0;
    std::uint16_t blinkers2to5On = 0;
    std::uint16_t blocksOn = 0;  // also sets the sprite moving
    std::array<std::int16_t, 5> blinkerFrame{0, 3, 2, 4, 1};  // the frame each shows next
    std::array<std::int16_t, 5> blockY{-160, -224, -128, -256, -192};  // row offset from row 184
    std::int16_t barCounter = 64;
    std::uint16_t spriteX = 76;
    std::int16_t spriteStep = 2;
};

struct ArtData;  // animation.h: the blinker frames, block and sprite pictures, top row first

// Waits for two retraces, then draws and advances the effects that are on:
// blinkers, blocks, the sprite (always drawn), the bar, then the sprite's move.
void drawOverlays(display::Display&, OverlayState&, const ArtData&);

// The drawing operations, x the left column and y the top row.
void drawBlinker(display::Display&, const ArtData&, std::uint16_t x, std::uint16_t y, std::uint16_t frame);
void drawBlock(display::Display&, const ArtData&, std::uint16_t x, std::uint16_t y);
void clearBlock(display::Display&, std::uint16_t x, std::uint16_t y);
void drawSprite(display::Display&, const ArtData&, std::uint16_t x, std::uint16_t y);
void drawBar(display::Display&, std::uint16_t x, std::uint16_t y, std::uint16_t rows);
void clearBar(display::Display&, std::uint16_t x, std::uint16_t y, std::uint16_t rows);

}  // namespace animation
