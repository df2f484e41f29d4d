// Random poses for the figure's bursts of fidgeting, and the speech-bubble
// panels shown next to it.
#pragma once

#include <array>
#include <cstdint>

#include "animation/figure.h"
#include "assets/layout.h"
#include "display/display.h"

namespace animation {

// The 32-bit linear congruential generator behind the random poses. It always
// starts from 0, so the show's random poses are the same on every run.
struct RandomState {
    std::uint32_t s = 0;
};

// Advances the generator and returns its new high word modulo n (n >= 1; a
// count of 0 returns 0).
std::uint16_t nextRandom(RandomState&, std::uint16_t n);

// One table of choices per slot of a `Pose`: 7 bodies, then twelve limbs for
// each overlay, every limb of a table on the same side of the body (a mirrored
// limb of the other side lands there).
struct PoseTable {
    std::uint16_t choices;
    std::array<FrameRef, 12> refs;
};
extern const std::array<PoseTable, 5> PoseTables;

// Fills `pose` slot by slot, base first, each from its own table.
void buildRandomPose(RandomState&, Pose& pose);

using assets::kPanelBytes;  // one panel of PanelPictures, top row first
using assets::kPanelCount;
using assets::kPanelSide;

// Draws panel `number` (1-3) of `panelPictures` 10 rows below `position` when
// `count` is not 0 and returns `number`; with a count of 0 clears the same
// rectangle to colour 0 and returns 0. Offsets wrap within the 64 KiB window,
// so a panel above the top of the screen puts its first rows at the bottom
// and behind the visible area. A number outside 1-3 draws nothing.
std::uint16_t showPanel(display::Display&, const std::uint8_t* panelPictures, std::uint16_t number, std::uint16_t count,
                        std::uint16_t position);

}  // namespace animation
