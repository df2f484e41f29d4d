// Saves pictures as RGB PNG files: a frame as the display shows it, at its
// own size, or 8-bit RGB of any size.
#pragma once

#include <cstdint>
#include <string>

#include "pc/host.h"

namespace host {

// Writes the picture under `path`, whole or not at all; false with errno set.
bool writePng(const std::string& path, const pc::Frame& frame);
// Any size of 8-bit RGB, rows top first.
bool writePngRgb(const std::string& path, int w, int h, const std::uint8_t* rgb);

}  // namespace host
