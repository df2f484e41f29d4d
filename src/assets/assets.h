// The artwork and the song that the program carries, made by tools/forge and
// embedded at build time from assets/NAME.bin. Each is read-only; the show
// copies what it changes (the palettes, the module) into its own memory.
#pragma once

#include <cstdint>
#include <span>

namespace assets {

extern const std::span<const std::uint8_t> GreyPalette;       // 768 bytes, 8-bit components
extern const std::span<const std::uint8_t> BlackPalette;      // 768 zero bytes, DAC form
extern const std::span<const std::uint8_t> AnimationPalette;  // 768 bytes, 8-bit components
extern const std::span<const std::uint8_t> PackedPictureA;    // run-length packed title page
extern const std::span<const std::uint8_t> PackedPictureB;    // run-length packed credits page
extern const std::span<const std::uint8_t> EyeSheet;          // 118 rows of 74 bytes
extern const std::span<const std::uint8_t> FrameSet;          // 31 frames of 80x80, bottom row first
extern const std::span<const std::uint8_t> PanelPictures;     // 3 pictures of 80x80, top row first
extern const std::span<const std::uint8_t> BlinkerFrames;     // 5 frames of 40x40
extern const std::span<const std::uint8_t> BlockPicture;      // 8x8
extern const std::span<const std::uint8_t> SpritePicture;     // 50x50
extern const std::span<const std::uint8_t> Module;            // the song, 172,016 bytes

}  // namespace assets
