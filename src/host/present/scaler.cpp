#include "host/present/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {
namespace {

using Taps = PictureScaler::Taps;

// Where output sample i samples a source of `src` samples stretched to
// `dst` after a whole-multiple enlargement by `multiple` (1 for plain
// bilinear): the enlarged samples on either side, mapped back to the source.
Taps bilinearTaps(int src, int dst, int multiple) {
    Taps t;
    const int enlarged = src * multiple;
    for (int i = 0; i < dst; ++i) {
        const double v = std::clamp((i + 0.5) * enlarged / dst - 0.5, 0.0, enlarged - 1.0);
        const int e0 = static_cast<int>(v);
        const int e1 = std::min(e0 + 1, enlarged - 1);
        const int a = e0 / multiple, b = e1 / multiple;
        const int w = a == b ? 0 : static_cast<int>(std::lround((v - e0) * 256));
        t.first.push_back(static_cast<std::uint16_t>(a));
        t.second.push_back(static_cast<std::uint16_t>(b));
        t.weight.push_back(static_cast<std::uint16_t>(w));
    }
    return t;
}

Taps taps(int src, int dst, Filter filter) {
    if (filter == Filter::Smooth) return bilinearTaps(src, dst, 1);
    if (filter == Filter::Sharp) return bilinearTaps(src, dst, std::max(1, dst / src));
    Taps t;
    for (int i = 0; i < dst; ++i) {
        const auto a = static_cast<std::uint16_t>(std::min<long>(src - 1, (2L * i + 1) * src / (2L * dst)));
        t.first.push_back(a);
        t.second.push_back(a);
        t.weight.push_back(0);
    }
    return t;
}

std::uint8_t blend(std::uint8_t a, std::uint8_t b, unsigned w) {
    return static_cast<std::uint8_t>((a * (256u - w) + b * w + 128u) >> 8);
}

// blend() on the four bytes of a 32-bit pixel at once, two in each half: no
// sum of a byte reaches 65,536, so the halves never carry into each other.
std::uint32_t blend4(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    constexpr std::uint32_t kEven = 0x00FF00FF, kHalf = 0x00800080;
    const std::uint32_t v = 256 - w;
    const std::uint32_t even = (((a & kEven) * v + (b & kEven) * w + kHalf) >> 8) & kEven;
    const std::uint32_t odd = (((a >> 8) & kEven) * v + ((b >> 8) & kEven) * w + kHalf) & ~kEven;
    return even | odd;
}

std::uint32_t load4(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Runs of columns that copy one source pixel, and the blended columns between.
std::vector<PictureScaler::Run> runsOf(const Taps& t) {
    std::vector<PictureScaler::Run> runs;
    for (std::size_t x = 0; x < t.first.size(); ++x) {
        const bool copy = t.weight[x] == 0;
        if (copy && !runs.empty() && runs.back().weight == 0 && runs.back().first == t.first[x])
            ++runs.back().count;
        else
            runs.push_back({t.first[x], t.second[x], t.weight[x], 1});
    }
    return runs;
}

}  // namespace

PictureScaler::PictureScaler(int channels, int w, int h, Filter filter)
    : channels_(channels),
      w_(w),
      h_(h),
      across_(taps(pc::Frame::kWidth, w, filter)),
      down_(taps(pc::Frame::kHeight, h, filter)),
      runs_(runsOf(across_)),
      wide_(static_cast<std::size_t>(w) * channels * pc::Frame::kHeight) {}

void PictureScaler::scale(const std::uint8_t* picture, std::uint8_t* out) {
    const int n = channels_;
    const std::size_t rowBytes = static_cast<std::size_t>(w_) * n;
    for (int y = 0; y < pc::Frame::kHeight; ++y) {
        const std::uint8_t* src = picture + static_cast<std::size_t>(y) * pc::Frame::kWidth * n;
        std::uint8_t* dst = wide_.data() + y * rowBytes;
        if (n == 4) {  // the window's pixels: a whole pixel at a time, copies run by run
            for (const Run& r : runs_) {
                const std::uint32_t a = load4(src + r.first * 4u);
                const std::uint32_t p = r.weight == 0 ? a : blend4(a, load4(src + r.second * 4u), r.weight);
                for (int k = 0; k < r.count; ++k, dst += 4) std::memcpy(dst, &p, 4);
            }
            continue;
        }
        for (int x = 0; x < w_; ++x, dst += n) {
            const std::uint8_t* a = src + across_.first[x] * n;
            const unsigned w = across_.weight[x];
            if (w == 0) {  // three bytes: four-byte pixels took the runs above
                std::memcpy(dst, a, 3);
                continue;
            }
            const std::uint8_t* b = src + across_.second[x] * n;
            for (int c = 0; c < n; ++c) dst[c] = blend(a[c], b[c], w);
        }
    }
    for (int y = 0; y < h_; ++y) {
        const std::uint8_t* a = wide_.data() + down_.first[y] * rowBytes;
        const std::uint8_t* b = wide_.data() + down_.second[y] * rowBytes;
        std::uint8_t* dst = out + y * rowBytes;
        const unsigned w = down_.weight[y];
        if (w == 0) {
            std::memcpy(dst, a, rowBytes);
        } else if (n == 4) {  // a pixel at a time: four times fewer steps where bytes are not done in parallel
            for (std::size_t i = 0; i < rowBytes; i += 4) {
                const std::uint32_t p = blend4(load4(a + i), load4(b + i), w);
                std::memcpy(dst + i, &p, 4);
            }
        } else {
            for (std::size_t i = 0; i < rowBytes; ++i) dst[i] = blend(a[i], b[i], w);
        }
    }
}

void scalePicture(const std::uint8_t* picture, int channels, int w, int h, Filter filter, std::uint8_t* out) {
    PictureScaler(channels, w, h, filter).scale(picture, out);
}

}  // namespace host
