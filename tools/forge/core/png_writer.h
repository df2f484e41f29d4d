// Writes review pictures as PNG files, and encodes pictures with an alpha
// channel as PNG bytes for the assets that are PNG files (libpng).
#pragma once

#include <string>
#include <vector>

#include "core/forge.h"

namespace forge {

// Writes `image` enlarged by image.scale; returns false (with a message on
// stderr) when the file cannot be written.
bool writePng(const std::string& path, const Image& image);

// Encodes width x height pixels of red, green, blue, alpha (rows top first)
// as a PNG file's bytes, with fixed settings so the same pixels always give
// the same bytes.
Bytes encodePngRgba(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace forge
