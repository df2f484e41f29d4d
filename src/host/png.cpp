/*
 * Turns a frame into 8-bit RGB and writes RGB rows to a PNG file through libpng. writePng converts
 * into a buffer of its own and hands it to writePngRgb, which owns the file and the libpng
 * structs, while writeImage does the calls that may jump back on an error.
 */
#include "host/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace host {

void frameToRgb(const pc::Frame& frame, std::uint8_t* rgb) {
    if (frame.videoMode != 0x13) {
        std::fill_n(rgb, 320 * 200 * 3, std::uint8_t{0});
        return;
    }
    std::array<std::uint8_t, 768> full;
    for (std::size_t i = 0; i < 768; ++i) {
        const std::uint8_t c = frame.dac[i] & 0x3F;
        // The top two bits fill the two low ones: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 =
        // 130.
        full[i] = static_cast<std::uint8_t>((c << 2) | (c >> 4));
    }
    for (std::size_t p = 0; p < 64000; ++p) {
        const std::uint8_t* e = &full[frame.pixels[p] * 3u];
        rgb[p * 3] = e[0];
        rgb[p * 3 + 1] = e[1];
        rgb[p * 3 + 2] = e[2];
    }
}

namespace {

bool writeImage(png_structp png, png_infop info, std::FILE* f, int w, int h, const std::uint8_t* rgb) {
    if (setjmp(png_jmpbuf(png))) return false;  // libpng reports errors by jumping back here
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, rgb + static_cast<std::size_t>(y) * w * 3);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const pc::Frame& frame) {
    std::vector<std::uint8_t> rgb(320 * 200 * 3);
    frameToRgb(frame, rgb.data());
    return writePngRgb(path, 320, 200, rgb.data());
}

bool writePngRgb(const std::string& path, int w, int h, const std::uint8_t* rgb) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && writeImage(png, info, f, w, h, rgb);
    // Reached on failure too; libpng accepts structs that were never made.
    png_destroy_write_struct(&png, &info);
    // fclose comes first in the expression so that the file is closed even after a failure, and a
    // failed last flush makes the result false.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace host
