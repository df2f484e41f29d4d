// How the carried pictures and palettes are laid out: their sizes, where the
// frames of a sheet lie, and the palette band each small picture is drawn in.
// The program reads the assets by these and the forge makes them by the same;
// constants only, so the forge includes it without the program. Pictures are
// one byte per pixel, row by row, with no header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace assets {

inline constexpr std::size_t kPaletteBytes = 768;  // 256 entries of red, green, blue
inline constexpr std::size_t kPictureBytes = 64000;  // an unpacked page: 320x200, top row first

// EyeSheet: 118 rows of 74 bytes. Frame f (0 open .. 6 shut) of column c (0-2)
// is the 24x16 block at row 17 f, byte 25 c; the bytes around the frames
// are separators.
inline constexpr std::size_t kEyeSheetRowBytes = 74;
inline constexpr std::size_t kEyeSheetRows = 118;
inline constexpr std::size_t kEyeSheetBytes = kEyeSheetRowBytes * kEyeSheetRows;
inline constexpr std::size_t kEyeFrameWidth = 24;
inline constexpr std::size_t kEyeFrameHeight = 16;
inline constexpr std::size_t kEyeFrameRowsApart = 17;  // a frame and a separator row
inline constexpr std::size_t kEyeColumnBytesApart = 25;
inline constexpr std::size_t kEyeFrames = 7;
inline constexpr std::size_t kEyeColumns = 3;

// FrameSet: the character's frames, 80x80 each, stored bottom row first. A
// frame drawn mirrored is reflected about column 43: its column x lands on
// 86 - x, so its columns 0-6 run into the next row.
inline constexpr std::size_t kFrameSide = 80;
inline constexpr std::size_t kFrameBytes = kFrameSide * kFrameSide;  // one frame
inline constexpr std::size_t kFrameCount = 31;
inline constexpr std::size_t kFrameSetBytes = kFrameCount * kFrameBytes;
inline constexpr std::size_t kMirrorColumns = 86;  // column x mirrored: kMirrorColumns - x

// PanelPictures: the speech-bubble panels, 80x80 each, top row first.
inline constexpr std::size_t kPanelSide = 80;
inline constexpr std::size_t kPanelBytes = kPanelSide * kPanelSide;  // one panel
inline constexpr std::size_t kPanelCount = 3;
inline constexpr std::size_t kPanelPicturesBytes = kPanelCount * kPanelBytes;

// BlinkerFrames: the blinker's frames, 40x40 each.
inline constexpr std::size_t kBlinkerSide = 40;
inline constexpr std::size_t kBlinkerBytes = kBlinkerSide * kBlinkerSide;  // one frame
inline constexpr std::size_t kBlinkerFrameCount = 5;
inline constexpr std::size_t kBlinkerFramesBytes = kBlinkerFrameCount * kBlinkerBytes;

inline constexpr std::size_t kBlockSide = 8;  // BlockPicture
inline constexpr std::size_t kBlockPictureBytes = kBlockSide * kBlockSide;
inline constexpr std::size_t kSpriteSide = 50;  // SpritePicture
inline constexpr std::size_t kSpritePictureBytes = kSpriteSide * kSpriteSide;

// The small pictures store small values that drawing moves into their band of
// AnimationPalette by adding the band's first entry, which is black.
inline constexpr std::uint8_t kBlockColours = 128;
inline constexpr std::uint8_t kSpriteColours = 160;
inline constexpr std::uint8_t kBlinkerColours = 192;
// The beam is drawn straight in entries 124 (its black edges), 126 and 127.
inline constexpr std::uint8_t kBarColours = 124;

}  // namespace assets
