/*
 * Paints a layered scene straight onto the screen and advances its counters, one step per call of
 * drawOverlays. Positions and phases live in the caller's OverlayState, so a switched-off effect
 * keeps its place until its switch is set. Moving pieces are erased or overpainted at their old
 * place rather than restored from a background, which makes the drawing order matter: later layers
 * cover what earlier ones drew or cleared.
 */
#include "animation/overlays.h"

#include "animation/animation.h"

namespace animation {
namespace {

constexpr std::uint16_t kBlinkerTop = 16;
// Block offsets count up to 0 from here: -124 gives row 60, just below the blinkers' last row 55,
// and -4 gives row 180.
constexpr std::uint16_t kBlockBaseRow = 184;
constexpr std::int16_t kBlockHidden = -128;  // the one iteration of the cycle a block is absent
constexpr std::int16_t kBlockFirstShown = -124;
constexpr std::uint16_t kSpriteTop = 140;
constexpr std::uint16_t kSpriteLeftmost = 76;
constexpr std::uint16_t kSpriteRightmost = 240;
constexpr std::uint16_t kBarTop = 56;
constexpr std::uint16_t kBarRows = 97;  // rows 56-152, just above the mast
constexpr std::uint16_t kBarMastColumn = 20;
// The counter runs 64 down to 0, so a cycle lasts 65 iterations, with the bar shown on the 16 from
// 15 to 0.
constexpr std::int16_t kBarPeriod = 64;
constexpr std::int16_t kBarShownBelow = 16;

// Black edges, then red-orange and amber; the edges wipe the two columns a
// 2-pixel move of the sprite leaves behind.
constexpr std::uint8_t kEdge = kBarColours, kRed = kBarColours + 2, kAmber = kBarColours + 3;
constexpr std::array<std::uint8_t, 8> kBarPattern{kEdge, kEdge, kRed, kAmber, kAmber, kRed, kEdge, kEdge};

std::uint16_t offsetOf(std::uint16_t x, std::uint16_t y) { return static_cast<std::uint16_t>(y * 320 + x); }

// Copies a picture into the screen, every byte raised by `add` (modulo 256).
void blitRaised(display::Display& d, std::uint16_t x, std::uint16_t y, const std::uint8_t* picture, std::size_t width,
                std::size_t height, std::uint8_t add) {
    d.screen.copyRaisedRows(offsetOf(x, y), picture, width, static_cast<std::ptrdiff_t>(width), height, add);
}

void fillRect(display::Display& d, std::uint16_t x, std::uint16_t y, std::size_t width, std::size_t height) {
    d.screen.fillRows(offsetOf(x, y), 0, width, height);
}

void handleBlinker(display::Display& d, OverlayState& s, const ArtData& art, std::size_t k) {
    drawBlinker(d, art, static_cast<std::uint16_t>(80 + 40 * k), kBlinkerTop,
                static_cast<std::uint16_t>(s.blinkerFrame[k]));
    // Stepping after drawing lets the stored starting frame appear first.
    s.blinkerFrame[k] = static_cast<std::int16_t>(s.blinkerFrame[k] - 1);  // frames run 4 down to 0
    if (s.blinkerFrame[k] < 0) s.blinkerFrame[k] = 4;
}

void runBlocks(display::Display& d, OverlayState& s, const ArtData& art) {
    for (std::size_t k = 0; k < s.blockY.size(); ++k) {
        const auto x = static_cast<std::uint16_t>(96 + 40 * k);  // under the middle of blinker k
        std::int16_t y = s.blockY[k];
        // Offsets below -124 were never drawn, so there is nothing to erase; starting values such
        // as -160 merely delay a block's entry, here to the ninth iteration.
        if (y >= kBlockFirstShown) clearBlock(d, x, static_cast<std::uint16_t>(kBlockBaseRow + y));
        y = static_cast<std::int16_t>(y + 4);
        if (y >= 0) y = kBlockHidden;
        // The new place overlaps the old by four rows, so the erase has to come first. After -4
        // the offset becomes -128 and nothing is drawn.
        if (y >= kBlockFirstShown) drawBlock(d, art, x, static_cast<std::uint16_t>(kBlockBaseRow + y));
        s.blockY[k] = y;
    }
}

void runBar(display::Display& d, OverlayState& s) {
    s.barCounter = static_cast<std::int16_t>(s.barCounter - 1);
    if (s.barCounter < 0) s.barCounter = kBarPeriod;
    const auto x = static_cast<std::uint16_t>(s.spriteX + kBarMastColumn);  // this iteration's sprite place
    if (s.barCounter < kBarShownBelow) {
        drawBar(d, x, kBarTop, kBarRows);
    } else {
        // The sprite may have moved 2 pixels since the bar was last drawn, but these 8 columns
        // still cover its four coloured ones.
        clearBar(d, x, kBarTop, kBarRows);
    }
}

// Turns back at both ends, showing each end position on two iterations.
void moveSprite(OverlayState& s) {
    // Kept because the undo needs the old direction after spriteStep is negated: 240 + 2 = 242 is
    // too far, so the step becomes -2 and x returns to 240.
    const std::int16_t step = s.spriteStep;
    s.spriteX = static_cast<std::uint16_t>(s.spriteX + step);
    if (s.spriteX < kSpriteLeftmost) {
        s.spriteStep = static_cast<std::int16_t>(-s.spriteStep);
        s.spriteX = static_cast<std::uint16_t>(s.spriteX - step);
    }
    if (s.spriteX > kSpriteRightmost) {
        s.spriteStep = static_cast<std::int16_t>(-s.spriteStep);
        s.spriteX = static_cast<std::uint16_t>(s.spriteX - step);
    }
}

}  // namespace

void drawBlinker(display::Display& d, const ArtData& art, std::uint16_t x, std::uint16_t y, std::uint16_t frame) {
    // A negative stored frame arrives here as a large unsigned number, so this one test rejects it
    // too.
    if (frame >= kBlinkerFrameCount) return;  // the blinkers only ever hold frames 0-4
    blitRaised(d, x, y, art.blinkerFrames + frame * kBlinkerBytes, kBlinkerSide, kBlinkerSide, kBlinkerColours);
}

void drawBlock(display::Display& d, const ArtData& art, std::uint16_t x, std::uint16_t y) {
    blitRaised(d, x, y, art.blockPicture, kBlockSide, kBlockSide, kBlockColours);
}

void clearBlock(display::Display& d, std::uint16_t x, std::uint16_t y) { fillRect(d, x, y, kBlockSide, kBlockSide); }

void drawSprite(display::Display& d, const ArtData& art, std::uint16_t x, std::uint16_t y) {
    blitRaised(d, x, y, art.spritePicture, kSpriteSide, kSpriteSide, kSpriteColours);
}

void drawBar(display::Display& d, std::uint16_t x, std::uint16_t y, std::uint16_t rows) {
    // A row distance of 0 repeats the same 8 pixels on every row; they are already palette
    // entries, so nothing is added.
    d.screen.copyRaisedRows(offsetOf(x, y), kBarPattern.data(), kBarPattern.size(), 0, rows, 0);
}

void clearBar(display::Display& d, std::uint16_t x, std::uint16_t y, std::uint16_t rows) {
    fillRect(d, x, y, kBarPattern.size(), rows);
}

void drawOverlays(display::Display& d, OverlayState& s, const ArtData& art) {
    display::waitRetrace(d, 2);  // this wait paces the whole animation loop
    if (s.blinker1On) handleBlinker(d, s, art, 0);
    if (s.blinkers2to5On) {
        for (std::size_t k = 1; k < 5; ++k) handleBlinker(d, s, art, k);
    }
    if (s.blocksOn) runBlocks(d, s, art);
    // Follows the blocks because their last rows, 180-187, lie within the sprite's 140-189, and
    // erasing a block there would leave a hole in it.
    drawSprite(d, art, s.spriteX, kSpriteTop);
    if (s.barOn) runBar(d, s);
    // Moving last keeps the sprite and bar on the same spriteX within an iteration.
    if (s.blocksOn) moveSprite(s);
}

}  // namespace animation
