/*
 * Collects the generators that static registration objects append before main runs, and hands out
 * a sorted copy, so callers cannot disturb the shared list. It also turns palette-indexed pixels
 * into RGB pictures for previews.
 */
#include <algorithm>

#include "core/forge.h"

namespace forge {
namespace {

// Built on first use, so registrations from any file's static initialiser
// find it ready whatever the order of initialisation.
std::vector<Generator>& registry() {
    static std::vector<Generator> list;
    return list;
}

}  // namespace

Registration::Registration(const char* name, MakeFn make, PreviewFn preview) {
    registry().push_back(Generator{name, std::string(name) + ".bin", make, preview});
}

// The path doubles as the name, so --only needs the full relative path here.
FileRegistration::FileRegistration(const char* file, MakeFn make) {
    registry().push_back(Generator{file, file, make, nullptr});
}

std::vector<Generator> generators() {
    std::vector<Generator> list = registry();
    std::sort(list.begin(), list.end(), [](const Generator& a, const Generator& b) { return a.name < b.name; });
    return list;
}

Image indexedImage(const std::uint8_t* pixels, int width, int height, const std::uint8_t* palette768, int scale) {
    Image image(width, height, scale);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each entry takes three bytes, so pixel value 2 reads bytes 6 to 8.
            const std::uint8_t* c = palette768 + 3 * pixels[std::size_t(y) * width + x];
            image.set(x, y, c[0], c[1], c[2]);
        }
    }
    return image;
}

}  // namespace forge
