// The scenes of the timeline: the eyes that open, blink and close, and the
// title and credits pages brought up band by band with palette fades.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace scenes {

// What the scenes read; all of it owned by the show.
struct SceneData {
    const std::uint8_t* eyeSheet = nullptr;      // EyeSheet, 118 rows of 74 bytes
    const std::uint8_t* pictureA = nullptr;      // the title page, 64,000 bytes
    const std::uint8_t* pictureB = nullptr;      // the credits page, 64,000 bytes
    const std::uint8_t* greyPalette = nullptr;   // GreyPalette in DAC form, 768 bytes
    const std::uint8_t* blackPalette = nullptr;  // BlackPalette, 768 bytes
};

void openEyes(display::Display&, const SceneData&, std::uint16_t sheetColumn, std::uint16_t screenOffset);
void blinkEyes(display::Display&, const SceneData&, std::uint16_t sheetColumn, std::uint16_t screenOffset);
void closeEyes(display::Display&, const SceneData&, std::uint16_t sheetColumn, std::uint16_t screenOffset);

void revealGroupName(display::Display&, const SceneData&);
void revealPresents(display::Display&, const SceneData&);
void revealIntroCalled(display::Display&, const SceneData&);
void revealTitle(display::Display&, const SceneData&);
void revealCredits(display::Display&, const SceneData&);
void fadeOutAndClear(display::Display&, const SceneData&);
void showCreditBand1(display::Display&, const SceneData&);
void showCreditBand2(display::Display&, const SceneData&);
void showCreditBand3(display::Display&, const SceneData&);
void showCreditBand4(display::Display&, const SceneData&);
void showCreditBand5(display::Display&, const SceneData&);

}  // namespace scenes
