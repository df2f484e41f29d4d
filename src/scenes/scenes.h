// The scenes of the timeline: the eyes that open, blink and close, and the
// title and credits pages brought up band by band with palette fades.
#pragma once

#include <array>
#include <cstdint>

#include "display/display.h"

namespace scenes {

// What the scenes read; all of it owned by the show.
struct SceneData {
    const std::uint8_t* eyeSheet = nullptr;  // EyeSheet, 118 rows of 74 bytes
    const std::uint8_t* pictureA = nullptr;  // the title page, 64,000 bytes
    const std::uint8_t* pictureB = nullptr;  // the credits page, 64,000 bytes
    const std::uint8_t* greyPalette = nullptr;  // GreyPalette in DAC form, 768 bytes
    const std::uint8_t* blackPalette = nullptr;  // BlackPalette, 768 bytes
};

void openEyes(display::Display&, const SceneData&, std::uint16_t sheetColumn, std::uint16_t screenOffset);
void blinkEyes(display::Display&, const SceneData&, std::uint16_t sheetColumn, std::uint16_t screenOffset);
void closeEyes(display::Display&, const SceneData&, std::uint16_t sheetColumn, std::uint16_t screenOffset);

// The pair of eyes at `screenOffset` (its top-left pixel), from the sheet
// column at byte `sheetColumn` of a sheet row (0, 25 or 50): opens from the
// shut frame, blinks once through the empty frame, or shuts and vanishes.
// Each draws its frames as solid 24x16 blocks, waiting retraces after each.

// Copies `rows` rows of `picture` from `firstRow` to the screen from
// `screenRow` and fades colour bank `bank` (0: entries 0-31, 1: entries
// 32-63) from black to the grey ramp at `retracesPerStep` retraces a step.
// A bank-1 band is drawn raised by 32 and lowered again after the fade, so
// the lines already lit in bank 0 keep their colours throughout.
void revealRegion(display::Display&, const SceneData&, const std::uint8_t* picture, std::uint16_t firstRow,
                  std::uint16_t rows, std::uint16_t screenRow, std::uint8_t bank, std::uint16_t retracesPerStep);

// The lines of the two pages, each one band of its picture.
void revealGroupName(display::Display&, const SceneData&);
void revealPresents(display::Display&, const SceneData&);
void revealIntroCalled(display::Display&, const SceneData&);
void revealTitle(display::Display&, const SceneData&);
void revealCredits(display::Display&, const SceneData&);
// Fades bank 0 to black, makes banks 0 and 1 black and clears the screen;
// entries 64-255 are left as they are.
void fadeOutAndClear(display::Display&, const SceneData&);

// The first rows of credit bands 1-5 on the credits page, 20 rows each.
inline constexpr std::array<std::uint16_t, 5> CreditBandRows{61, 81, 100, 123, 145};

// After one retrace, copies credit band `band` (1-5) of the credits page to
// the same rows of the screen; bank 0 is already lit, so it shows at once.
// Any other number does nothing.
void showCreditBand(display::Display&, const SceneData&, std::uint8_t band);

}  // namespace scenes
