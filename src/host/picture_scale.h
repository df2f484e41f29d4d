// Enlarging the 320x200 picture for the window, a screenshot or a video:
// where it goes in an output of a given size, and the three filters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host.h"

namespace host {

enum class Filter : std::uint8_t {
    Nearest,  // every output pixel takes the source pixel under its centre
    Sharp,  // whole-multiple blocks, blended only along their edges
    Smooth,  // bilinear throughout
};
enum class Aspect : std::uint8_t {
    Tv,  // 4:3, as a monitor showed it: each pixel 1.2 times as tall as wide
    Square,  // square pixels, 16:10
};

inline constexpr int kPictureWidth = 320, kPictureHeight = 200;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// The picture's place in a w x h output: centred, as large as fits, a whole
// multiple of 320x240 (or 320x200 with square pixels) when one fits.
Rect fitPicture(int w, int h, Aspect aspect);

// The picture's size at `scale` times the shape of the aspect.
Rect pictureAtScale(int scale, Aspect aspect);

// Scales 320x200 pictures of `channels` bytes per pixel (3 or 4) to w x h,
// columns first, then rows. Sharp is exactly a whole-multiple enlargement
// followed by a bilinear stretch, so a whole-multiple size comes out with no
// blending at all. Made once per size, it allocates nothing per picture.
class PictureScaler {
public:
    PictureScaler(int channels, int w, int h, Filter filter);
    void scale(const std::uint8_t* picture, std::uint8_t* out);
    int width() const { return w_; }
    int height() const { return h_; }

    // For one axis: the two source samples each output sample blends, and
    // the weight of the second in 1/256ths.
    struct Taps {
        std::vector<std::uint16_t> first, second, weight;
    };

private:
    int channels_, w_, h_;
    Taps across_, down_;
    std::vector<std::uint8_t> wide_;  // the source rows, widened
};

// One picture, for a screenshot or a test.
void scalePicture(const std::uint8_t* picture, int channels, int w, int h, Filter filter, std::uint8_t* out);

// The frame as 32-bit pixels 0x00RRGGBB, the 6-bit components widened as
// the PNG shots widen them.
void frameToXrgb(const pc::Frame& frame, std::uint32_t* out /* 320 x 200 */);

// "oddball-YYYYMMDD-HHMMSS-mmm.png" for a local time given as its parts.
std::string screenshotFileName(int year, int month, int day, int hour, int minute, int second, int millisecond);

}  // namespace host
