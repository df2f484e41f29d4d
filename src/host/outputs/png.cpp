#include "host/outputs/png.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/present/colour.h"

namespace host {
namespace {

// libpng reports errors by jumping back to writeImage; it prints nothing, as
// the caller says in one line what failed.
[[noreturn]] void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

bool writeImage(png_structp png, png_infop info, std::FILE* f, int w, int h, const std::uint8_t* rgb) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, rgb + static_cast<std::size_t>(y) * w * 3);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const pc::Frame& frame) {
    std::vector<std::uint8_t> rgb(pc::Frame::kPixelBytes * 3);
    frameToRgb(frame, rgb.data());
    return writePngRgb(path, pc::Frame::kWidth, pc::Frame::kHeight, rgb.data());
}

bool writePngRgb(const std::string& path, int w, int h, const std::uint8_t* rgb) {
    // Written beside the target and renamed when whole, so no half picture is ever seen under its name.
    std::string temporary = path + ".XXXXXX";
    errno = 0;
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        const int error = errno;
        ::close(fd);
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    errno = 0;
    bool ok = png && info && writeImage(png, info, f, w, h, rgb);
    int error = errno;
    png_destroy_write_struct(&png, &info);
    // mkstemp makes the file for its owner only; a picture gets the usual rights.
    const mode_t mask = umask(0);
    umask(mask);
    ok = ok && fchmod(fileno(f), 0666 & ~mask) == 0;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        errno = error != 0 ? error : EIO;
    }
    return ok;
}

}  // namespace host
