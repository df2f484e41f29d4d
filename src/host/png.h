// Saves what the display shows as a 320x200 RGB PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/host.h"

namespace host {

// The frame as 8-bit RGB, each component widened by widenComponent;
// outside mode 13h the picture is black.
void frameToRgb(const pc::Frame& frame, std::uint8_t* rgb /* 320 x 200 x 3 */);
// Writes the picture under `path`, whole or not at all; false with errno set.
bool writePng(const std::string& path, const pc::Frame& frame);
// Any size of 8-bit RGB, rows top first.
bool writePngRgb(const std::string& path, int w, int h, const std::uint8_t* rgb);

}  // namespace host
