// Writes review pictures as PNG files (libpng).
#pragma once

#include <string>

#include "core/forge.h"

namespace forge {

// Writes `image` enlarged by image.scale; returns false (with a message on
// stderr) when the file cannot be written.
bool writePng(const std::string& path, const Image& image);

}  // namespace forge
