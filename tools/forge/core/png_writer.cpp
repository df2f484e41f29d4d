/*
 * Drives libpng in two ways: one function streams an enlarged RGB picture to a file row by row,
 * the other collects an RGBA picture's encoded bytes in memory. Both follow the order libpng
 * needs: create the structs, set the error jump, choose the output, write the header, the rows and
 * the end, then destroy the structs. They differ in reporting failure, the first by returning
 * false and the second by throwing.
 */
#include "core/png_writer.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace forge {

bool writePng(const std::string& path, const Image& image) {
    const int scale = image.scale < 1 ? 1 : image.scale;
    const int w = image.width * scale, h = image.height * scale;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "forge: cannot write %s\n", path.c_str());
        return false;
    }
    // Created before setjmp, because a jump back from a libpng error must not skip the destructor
    // of an object made after it. The one buffer serves each output row in turn.
    std::vector<std::uint8_t> row(std::size_t(w) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handler given, a libpng error in any later call jumps back here with a nonzero
    // value and takes this clean-up path. The null tests come first because setjmp needs a valid
    // png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "forge: cannot encode %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        // Integer division repeats source pixels: at scale 3, output rows 0 to 2 read source row 0
        // and row 3 reads source row 1. Columns work the same way below.
        const std::uint8_t* src = &image.rgb[std::size_t(y / scale) * image.width * 3];
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) row[std::size_t(x) * 3 + c] = src[(x / scale) * 3 + c];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still holds, so a write error may appear only here.
    const bool ok = std::fclose(file) == 0;
    if (!ok) std::fprintf(stderr, "forge: cannot write %s\n", path.c_str());
    return ok;
}

Bytes encodePngRgba(int width, int height, const std::vector<std::uint8_t>& rgba) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("forge: cannot encode a PNG picture");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            // libpng delivers the file in pieces, in order, so appending them builds the whole
            // stream.
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    // Level and filter are pinned because --check compares bytes; changing either can make a
    // stored picture count as out of date.
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&rgba[std::size_t(y) * width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace forge
