// The eyes: short sequences of 24x16 frames from the eye sheet, drawn straight
// into the screen as solid blocks, a fixed number of retraces apart.
#include <array>
#include <cstdint>
#include <span>

#include "assets/layout.h"
#include "scenes/scenes.h"

namespace scenes {
namespace {

using assets::kEyeFrameHeight;
using assets::kEyeFrameRowsApart;
using assets::kEyeFrameWidth;
using assets::kEyeSheetRowBytes;
constexpr std::uint16_t kScreenRowBytes = 320;

constexpr std::array<std::uint8_t, 6> kOpenFrames = {5, 4, 3, 2, 1, 0};
constexpr std::array<std::uint8_t, 7> kCloseFrames = {0, 1, 2, 3, 4, 5, 6};
constexpr std::array<std::uint8_t, 13> kBlinkFrames = {0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0};
constexpr std::uint16_t kOpenRetraces = 6, kCloseRetraces = 6, kBlinkRetraces = 3;

// Copies frame `frame` of the sheet column to the screen, row by row; the
// separator bytes around the frame are never touched.
void drawEyeFrame(display::Display& d, const SceneData& data, std::uint16_t sheetColumn, std::uint16_t screenOffset,
                  std::uint8_t frame) {
    const std::uint8_t* source = data.eyeSheet + kEyeFrameRowsApart * kEyeSheetRowBytes * frame + sheetColumn;
    for (std::uint16_t r = 0; r < kEyeFrameHeight; ++r) {
        d.screen.copy(static_cast<std::uint16_t>(screenOffset + kScreenRowBytes * r), source + kEyeSheetRowBytes * r,
                      kEyeFrameWidth);
    }
}

// Draws each frame in turn, the first at once, each followed by its wait.
void playEyes(display::Display& d, const SceneData& data, std::uint16_t sheetColumn, std::uint16_t screenOffset,
              std::span<const std::uint8_t> frames, std::uint16_t retracesPerFrame) {
    for (std::uint8_t frame : frames) {
        drawEyeFrame(d, data, sheetColumn, screenOffset, frame);
        display::waitRetrace(d, retracesPerFrame);
    }
}

}  // namespace

void openEyes(display::Display& d, const SceneData& data, std::uint16_t sheetColumn, std::uint16_t screenOffset) {
    playEyes(d, data, sheetColumn, screenOffset, kOpenFrames, kOpenRetraces);
}

void blinkEyes(display::Display& d, const SceneData& data, std::uint16_t sheetColumn, std::uint16_t screenOffset) {
    playEyes(d, data, sheetColumn, screenOffset, kBlinkFrames, kBlinkRetraces);
}

void closeEyes(display::Display& d, const SceneData& data, std::uint16_t sheetColumn, std::uint16_t screenOffset) {
    playEyes(d, data, sheetColumn, screenOffset, kCloseFrames, kCloseRetraces);
}

}  // namespace scenes
