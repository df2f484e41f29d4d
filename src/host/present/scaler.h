// Enlarging a 320x200 picture of 3- or 4-byte pixels with one of the three
// filters, for the window, a screenshot or a host without a stretch of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "host/present/placement.h"

namespace host {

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

    // Output columns in runs: `count` copies of source pixel `first`, or one
    // column blending `first` and `second` by `weight`.
    struct Run {
        std::uint16_t first, second, weight, count;
    };

private:
    int channels_, w_, h_;
    Taps across_, down_;
    std::vector<Run> runs_;  // across_ in runs, for pixels of 4 bytes
    std::vector<std::uint8_t> wide_;  // the source rows, widened
};

// One picture, for a screenshot or a test.
void scalePicture(const std::uint8_t* picture, int channels, int w, int h, Filter filter, std::uint8_t* out);

}  // namespace host
