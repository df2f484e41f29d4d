// Drawing a snapshot into the view's picture, as a tracker shows a song:
//
//   CARD   the active voices, the output rate, the player's master volume
//          one lane per voice: its number, a scope of what it is about to
//          play, play/loop/bounce/stop (< when it runs backwards), 8 or 16
//          bits, the pending wave (W) and ramp (R) interrupts, the volume
//          and the ramp's target (> rising, < falling), the pan (0 left ..
//          F right), and its loop start, end and position (card addresses)
//   SONG   order, pattern, row, speed and tempo, and the rows around the
//          current one (highlighted): note, sample, volume, effect and
//          parameter for each of the four channels
//   MACHINE SyncPosition, the timeline's step and its name, the retrace,
//          the timer's rate, music or silent mode
//   COLOURS the 256 entries of the colour table as the frame shows them
//
// The layout is fixed, so the tests can read the numbers back where the
// view puts them.
#pragma once

#include <cstdint>

#include "cardview/font.h"
#include "cardview/picture.h"
#include "cardview/snapshot.h"

namespace cardview {

inline constexpr int kLinePitch = 7;  // a cell and a pixel between lines
inline constexpr int kTextInset = 1;  // from a line's top to its text

// The card: its heading, the lanes' column heading, then a lane per voice.
inline constexpr int kCardY = 1;
inline constexpr int kFirstLaneY = kCardY + 2 * kLinePitch;
inline constexpr int kScopeX = 12, kScopeWidth = static_cast<int>(kScopePoints);
inline constexpr int kLaneTextX = kScopeX + kScopeWidth + 2;
constexpr int laneY(unsigned voice) { return kFirstLaneY + static_cast<int>(voice) * kLinePitch; }

// A lane's fields after the scope, by their first cell and width in cells.
enum class LaneField : std::uint8_t { Mode, Bits, Irq, Volume, Pan, Start, End, Position };
struct FieldPlace {
    int cell;
    int cells;
};
constexpr FieldPlace fieldPlace(LaneField f) {
    constexpr FieldPlace places[] = {{0, 5}, {6, 2}, {9, 2}, {12, 7}, {20, 1}, {22, 5}, {28, 5}, {34, 5}};
    return places[static_cast<int>(f)];
}
constexpr int fieldX(LaneField f) { return kLaneTextX + fieldPlace(f).cell * kCellWidth; }

// The song: its heading, then the rows around the current one.
inline constexpr int kSongY = laneY(kVoices) + 3;
inline constexpr int kFirstRowY = kSongY + kLinePitch;
inline constexpr int kRowCellX = 12;  // the first channel's cell
inline constexpr int kChannelCells = 14;  // "C-4 01 40 C04" and a cell apart
constexpr int rowY(int k) { return kFirstRowY + k * kLinePitch; }
constexpr int channelX(unsigned c) { return kRowCellX + static_cast<int>(c) * kChannelCells * kCellWidth; }

// The machine: two lines.
inline constexpr int kMachineY = rowY(2 * kRowsAround + 1) + 3;

// The colour table: a heading, then 16 rows of 16 swatches.
inline constexpr int kColoursY = kMachineY + 2 * kLinePitch + 3;
inline constexpr int kFirstSwatchY = kColoursY + kLinePitch;
inline constexpr int kSwatchWidth = 15, kSwatchHeight = 7;  // each with a pixel apart on the right and below
static_assert(kFirstSwatchY + 16 * kSwatchHeight <= Picture::kHeight, "the view fits its picture");
static_assert(channelX(kSongChannels) <= Picture::kWidth &&
                  fieldX(LaneField::Position) + 5 * kCellWidth <= Picture::kWidth,
              "the view's lines fit its width");

// The view's colours; ink is lighter than 0x70 in some component, ground is
// darker in all of them.
namespace palette {
inline constexpr Colour kGround{12, 14, 24};
inline constexpr Colour kLaneGround{18, 21, 36};  // every other lane
inline constexpr Colour kCurrentRow{40, 48, 96};
inline constexpr Colour kHeading{240, 176, 64};
inline constexpr Colour kBright{228, 228, 212};
inline constexpr Colour kDim{128, 128, 140};
inline constexpr Colour kScope{96, 240, 128};
inline constexpr Colour kScopeDim{56, 112, 72};
inline constexpr Colour kScopeAxis{34, 42, 64};
}  // namespace palette

// Draws the whole view of `snapshot` into `picture`.
void render(const Snapshot& snapshot, Picture& picture);

}  // namespace cardview
