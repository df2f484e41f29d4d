// The last act: the scripted figure and the overlay effects around it.
#pragma once

#include <cstdint>

#include "animation/figure.h"
#include "animation/overlays.h"
#include "animation/poses.h"
#include "animation/script.h"
#include "display/display.h"
#include "pacing/sync.h"

namespace animation {

// The carried pictures the last act draws from; owned by the show.
struct ArtData {
    const std::uint8_t* frameSet = nullptr;  // FrameSet, 31 x 6,400 bytes, bottom row first
    const std::uint8_t* panelPictures = nullptr;  // PanelPictures, 3 x 6,400 bytes
    const std::uint8_t* blinkerFrames = nullptr;  // BlinkerFrames, 5 x 1,600 bytes
    const std::uint8_t* blockPicture = nullptr;  // BlockPicture, 64 bytes
    const std::uint8_t* spritePicture = nullptr;  // SpritePicture, 2,500 bytes
};

// All state of the last act, once for the run.
struct Animation {
    AnimationState state;
    OverlayState overlays;
    RandomState random;
    FigureBuffer figure;
    std::uint32_t figuresDrawn = 0;  // numbers the trace's "anim N" events
};

// One frame of the overlay effects; begins by waiting for two retraces.
void drawOverlays(display::Display&, Animation&, const ArtData&);
// One step of the script when `SyncPosition` has moved on far enough.
void stepAnimation(display::Display&, Animation&, const ArtData&, const pacing::SyncClock&);

}  // namespace animation
