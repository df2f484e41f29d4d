// The forge: the generator of every asset that the show carries. Each asset
// comes from one generator, registered by a static object in its own source
// file, so a new asset is one new .cpp file and nothing else:
//
//   namespace {
//   forge::Bytes makeThing() { ... }
//   forge::Image previewThing(const forge::Bytes& bytes) { ... }
//   const forge::Registration registration{"Thing", makeThing, previewThing};
//   }
//
// A generator must give the same bytes on every run: no clocks, no unseeded
// or shared random state, no iteration over unordered containers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace forge {

using Bytes = std::vector<std::uint8_t>;

// An RGB picture for review, 8 bits per component, rows top first. `scale` is
// how much the preview sheet enlarges it (nearest neighbour).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3
    int scale = 2;

    Image() = default;
    Image(int w, int h, int s = 2) : width(w), height(h), rgb(std::size_t(w) * h * 3, 0), scale(s) {}
    void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
};

using MakeFn = Bytes (*)();
using PreviewFn = Image (*)(const Bytes&);

struct Generator {
    std::string name;  // the asset's name: embedded as assets::NAME, or the file's name
    std::string file;  // where it is written, relative to the assets folder
    MakeFn make;
    PreviewFn preview;  // may be null: the asset then has no preview sheet
};

// Registers a generator when the program starts; define one per asset. The
// asset is written as NAME.bin, which the build embeds as assets::NAME.
struct Registration {
    Registration(const char* name, MakeFn make, PreviewFn preview);
};

// Registers the generator of a file that is installed as it is and not
// embedded (the icon), written at `file` below the assets folder.
struct FileRegistration {
    FileRegistration(const char* file, MakeFn make);
};

// Every registered generator, sorted by name (so the order never depends on
// the order in which the files' static objects were constructed).
std::vector<Generator> generators();

// Shows indexed pixels through an 8-bit-per-component palette of 768 bytes.
Image indexedImage(const std::uint8_t* pixels, int width, int height, const std::uint8_t* palette768, int scale = 2);

}  // namespace forge
