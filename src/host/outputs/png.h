// Saves what the display shows as a 320x200 RGB PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/present/colour.h"
#include "pc/host.h"

namespace host {

// Writes the picture under `path`, whole or not at all; false with errno set.
bool writePng(const std::string& path, const pc::Frame& frame);
// Any size of 8-bit RGB, rows top first.
bool writePngRgb(const std::string& path, int w, int h, const std::uint8_t* rgb);

}  // namespace host
