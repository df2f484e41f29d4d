// Placing and enlarging the picture, and the clocks that decide when the
// window shows which frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <set>
#include <vector>

#include "host/present/colour.h"
#include "host/present/pacer.h"
#include "host/present/placement.h"
#include "host/present/scaler.h"

namespace host {
// Rectangles and plans as text in failures.
void PrintTo(const Rect& r, std::ostream* os) { *os << r.w << "x" << r.h << " at " << r.x << "," << r.y; }
void PrintTo(const StretchPlan& p, std::ostream* os) {
    *os << p.cpuW << "x" << p.cpuH << " filter " << static_cast<int>(p.cpuFilter) << " stretch "
        << static_cast<int>(p.stretch);
}
}  // namespace host

namespace {

using host::Aspect;
using host::Filter;
using host::Rect;

TEST(Picture, FillsTheLargestRectangleOfItsShapeOrKeepsWholeMultiples) {
    struct Case {
        int w, h;
        host::Fit fit;
        Rect want;
    };
    const host::Fit sharp{}, smooth{Aspect::Tv, Filter::Smooth}, nearest{Aspect::Tv, Filter::Nearest},
        whole{Aspect::Tv, Filter::Sharp, true}, square{Aspect::Square},
        squareWhole{Aspect::Square, Filter::Sharp, true};
    const Case cases[] = {
        // clang-format off
        {1920, 1080, sharp, {240, 0, 1440, 1080}},       // full HD: the whole height at 4:3
        {1920, 1080, smooth, {240, 0, 1440, 1080}},
        {700, 300, sharp, {150, 0, 400, 300}},           // a window made wide and low
        {1000, 1000, sharp, {0, 125, 1000, 750}},        // ... or tall
        {1001, 760, sharp, {0, 4, 1001, 751}},           // the height rounded to the nearest row
        {1920, 1080, square, {96, 0, 1728, 1080}},
        {960, 720, sharp, {0, 0, 960, 720}},
        {1920, 1080, whole, {320, 60, 1280, 960}},       // 4 times 320x240
        {1920, 1080, nearest, {320, 60, 1280, 960}},     // nearest never makes uneven pixels
        {1000, 760, whole, {20, 20, 960, 720}},          // the spare pixels split evenly
        {1920, 1080, squareWhole, {160, 40, 1600, 1000}},
        {640, 400, squareWhole, {0, 0, 640, 400}},
        {300, 300, whole, {0, 37, 300, 225}},            // smaller than 1x: the right shape all the same
        {0, 0, sharp, {0, 0, 1, 1}},                     // a window with no size yet
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << static_cast<int>(c.fit.filter)
                                        << (c.fit.integerScale ? " whole" : ""));
        EXPECT_EQ(host::placePicture(c.w, c.h, c.fit), c.want);
    }
    EXPECT_EQ(host::largestScale(1920, 1080 * 9 / 10, Aspect::Tv), 4);
    EXPECT_EQ(host::largestScale(300, 200, Aspect::Tv), 1);
    EXPECT_EQ(host::pictureAtScale(3, Aspect::Square), (Rect{0, 0, 960, 600}));
}

// The view beside the picture: whole multiples of it at the right (below on
// an upright output), the picture by its own rules in the rest.
TEST(Picture, TheViewTakesTheSpaceBesideThePicture) {
    struct Case {
        int w, h;
        host::Fit fit;
        host::SideBySide want;
    };
    const host::Fit sharp{}, whole{Aspect::Tv, Filter::Sharp, true};
    const Case cases[] = {
        // clang-format off
        {1920, 1080, sharp, {{0, 0, 1440, 1080}, {1440, 60, 480, 960}, 2}},  // full HD: the picture keeps its size
        {880, 480, sharp, {{0, 0, 640, 480}, {640, 0, 240, 480}, 1}},        // the window at scale 2
        {1760, 960, sharp, {{0, 0, 1280, 960}, {1280, 0, 480, 960}, 2}},     // ... at scale 4
        {1200, 720, whole, {{0, 0, 960, 720}, {960, 120, 240, 480}, 1}},
        {600, 300, sharp, {{0, 15, 360, 270}, {360, -90, 240, 480}, 1}},      // too small: the view is cut, never shrunk
        {390, 844, sharp, {{0, 35, 390, 293}, {75, 364, 240, 480}, 1}},      // a phone held upright: below
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(host::placeBeside(c.w, c.h, 240, 480, c.fit), c.want);
    }
    EXPECT_EQ(host::windowBeside(2, Aspect::Tv, 240, 480), (Rect{0, 0, 880, 480}));
    EXPECT_EQ(host::windowBeside(1, Aspect::Tv, 240, 480), (Rect{0, 0, 560, 480}));
    EXPECT_EQ(host::windowBeside(4, Aspect::Tv, 240, 480), (Rect{0, 0, 1760, 960}));
}

// What the CPU does and what is left to a host's stretch (a GPU's texture
// copy), or all of it on the CPU for a host without one.
TEST(Picture, PlansTheStretchBetweenTheCpuAndTheHost) {
    using Plan = host::StretchPlan;
    using S = Plan::Stretch;
    struct Case {
        Rect place;
        Filter filter;
        bool hostStretches;
        Plan want;
    };
    const Case cases[] = {
        // clang-format off
        {{240, 0, 1440, 1080}, Filter::Sharp, true, {1280, 1000, Filter::Nearest, S::Linear}},  // 4x, 5x, then stretched
        {{0, 0, 960, 600}, Filter::Sharp, true, {320, 200, Filter::Nearest, S::Nearest}},      // a whole multiple
        {{0, 0, 960, 720}, Filter::Sharp, true, {960, 600, Filter::Nearest, S::Linear}},
        {{0, 0, 960, 720}, Filter::Nearest, true, {320, 200, Filter::Nearest, S::Nearest}},
        {{0, 0, 960, 720}, Filter::Smooth, true, {320, 200, Filter::Nearest, S::Linear}},
        {{0, 0, 300, 225}, Filter::Sharp, true, {320, 200, Filter::Nearest, S::Linear}},       // smaller than 1x
        {{0, 0, 320, 200}, Filter::Smooth, true, {320, 200, Filter::Nearest, S::None}},
        {{240, 0, 1440, 1080}, Filter::Sharp, false, {1440, 1080, Filter::Sharp, S::None}},
        {{0, 0, 960, 720}, Filter::Smooth, false, {960, 720, Filter::Smooth, S::None}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.place.w << "x" << c.place.h << " " << static_cast<int>(c.filter)
                                        << (c.hostStretches ? " host" : " cpu"));
        EXPECT_EQ(host::planStretch(c.place, c.filter, c.hostStretches), c.want);
    }
}

// Stripes one pixel wide, black and white, across the rows or down the columns.
std::vector<std::uint8_t> stripes(bool acrossRows) {
    std::vector<std::uint8_t> p(320 * 200 * 3);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c) p[(y * 320 + x) * 3 + c] = (acrossRows ? y : x) % 2 ? 255 : 0;
    return p;
}

// Every pixel different from its neighbours.
std::vector<std::uint8_t> pattern(int channels) {
    std::vector<std::uint8_t> p(320 * 200 * channels);
    for (int i = 0; i < 320 * 200; ++i)
        for (int c = 0; c < channels; ++c)
            p[i * channels + c] = static_cast<std::uint8_t>((i % 320) * 7 + (i / 320) * 13 + c);
    return p;
}

// How many output lines hold a value no source pixel has: rows, or columns.
int blendedLines(const std::vector<std::uint8_t>& out, int w, int h, bool rows) {
    const std::set<int> source = {0, 255};
    std::set<int> lines;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!source.count(out[(y * w + x) * 3])) lines.insert(rows ? y : x);
    return static_cast<int>(lines.size());
}

int blended(Filter filter, int w, int h, bool rows) {
    const auto src = stripes(rows);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 3);
    host::scalePicture(src.data(), 3, w, h, filter, out.data());
    return blendedLines(out, w, h, rows);
}

TEST(Picture, SharpBlendsOnlyAlongPixelEdgesAndNotAtAllAtWholeMultiples) {
    EXPECT_EQ(blended(Filter::Sharp, 960, 720, false), 0) << "3 times across is a whole multiple";
    const int rows = blended(Filter::Sharp, 960, 720, true);
    EXPECT_GT(rows, 199);
    EXPECT_LE(rows, 240) << "3.6 rows a source row: 1.2 blended rows at each of the 199 edges";
    EXPECT_GT(blended(Filter::Smooth, 960, 720, true), 600) << "bilinear blends nearly every row";
    EXPECT_GT(blended(Filter::Smooth, 960, 720, false), 600);
    const int cols = blended(Filter::Sharp, 1000, 750, false);
    EXPECT_GE(cols, 319) << "3.125 across: each of the 319 edges blends";
    EXPECT_LT(cols, 400) << "one or two columns";

    const auto src = pattern(3);
    std::vector<std::uint8_t> sharp(640 * 400 * 3), nearest(640 * 400 * 3);
    host::scalePicture(src.data(), 3, 640, 400, Filter::Sharp, sharp.data());
    host::scalePicture(src.data(), 3, 640, 400, Filter::Nearest, nearest.data());
    EXPECT_EQ(sharp, nearest);
    EXPECT_EQ(nearest[(399 * 640 + 639) * 3], src[(199 * 320 + 319) * 3]);
    std::vector<std::uint8_t> big(960 * 720 * 3);
    host::scalePicture(src.data(), 3, 960, 720, Filter::Sharp, big.data());
    EXPECT_EQ(big[(362 * 960 + 5) * 3], src[(100 * 320 + 1) * 3]) << "a band's middle keeps its source row";
}

TEST(Picture, NearestTakesThePixelUnderEachCentreAndFourBytePixelsScaleAlike) {
    const auto src3 = pattern(3), src4 = pattern(4);
    std::vector<std::uint8_t> out3(1000 * 750 * 3), out4(1000 * 750 * 4);
    host::scalePicture(src3.data(), 3, 1000, 750, Filter::Nearest, out3.data());
    for (int y = 0; y < 750; y += 7)
        for (int x = 0; x < 1000; x += 3) {
            const int sx = static_cast<int>((x + 0.5) * 320 / 1000), sy = static_cast<int>((y + 0.5) * 200 / 750);
            ASSERT_EQ(out3[(y * 1000 + x) * 3], src3[(sy * 320 + sx) * 3]) << x << "," << y;
        }
    // Four-byte pixels are scaled as a whole; each byte must come out as the
    // same byte of three-byte pixels does: bytes 0-2, and 1-3.
    std::vector<std::uint8_t> low(320 * 200 * 3), high(320 * 200 * 3), outLow(out3.size()), outHigh(out3.size());
    for (int i = 0; i < 320 * 200; ++i)
        for (int c = 0; c < 3; ++c) low[i * 3 + c] = src4[i * 4 + c], high[i * 3 + c] = src4[i * 4 + c + 1];
    for (const Filter filter : {Filter::Sharp, Filter::Smooth, Filter::Nearest}) {
        SCOPED_TRACE(static_cast<int>(filter));
        host::scalePicture(src4.data(), 4, 1000, 750, filter, out4.data());
        host::scalePicture(low.data(), 3, 1000, 750, filter, outLow.data());
        host::scalePicture(high.data(), 3, 1000, 750, filter, outHigh.data());
        for (int i = 0; i < 1000 * 750; ++i)
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(out4[i * 4 + c], outLow[i * 3 + c]) << i;
                ASSERT_EQ(out4[i * 4 + c + 1], outHigh[i * 3 + c]) << i;
            }
    }
}

TEST(Picture, FramesBecomeFullRangeColoursInEveryLayoutAndBlackOutsideThePictureMode) {
    std::vector<std::uint8_t> pixels(64000, 1), dac(768, 0);
    pixels[64000 - 1] = 2;
    dac[3] = 63, dac[4] = 32, dac[5] = 1;
    dac[6] = 0x40 | 10;  // the top bits of a component are not part of it
    pc::Frame f{pixels, dac, 0x13, 1, 0};
    std::vector<std::uint32_t> xrgb(64000);
    std::vector<std::uint8_t> rgb(64000 * 3), rgba(64000 * 4);
    host::frameToXrgb(f, xrgb.data());
    host::frameToRgb(f, rgb.data());
    host::frameToPixels(f, host::PixelLayout::Rgba, rgba.data());
    EXPECT_EQ(xrgb[123], 0xFF8204u);
    EXPECT_EQ(xrgb[63999], 0x280000u);
    EXPECT_EQ((std::vector<int>{rgb[369], rgb[370], rgb[371]}), (std::vector<int>{0xFF, 0x82, 0x04}));
    EXPECT_EQ((std::vector<int>{rgba[492], rgba[493], rgba[494], rgba[495]}),
              (std::vector<int>{0xFF, 0x82, 0x04, 255}));
    EXPECT_EQ(rgb[63999 * 3], 0x28);
    EXPECT_EQ(rgba[63999 * 4], 0x28);
    f.videoMode = 3;
    host::frameToXrgb(f, xrgb.data());
    host::frameToRgb(f, rgb.data());
    host::frameToPixels(f, host::PixelLayout::Rgba, rgba.data());
    EXPECT_EQ(std::count(xrgb.begin(), xrgb.end(), 0u), 64000);
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), 64000 * 3);
    for (int p = 0; p < 64000; p += 999)
        ASSERT_EQ((std::vector<int>{rgba[p * 4], rgba[p * 4 + 1], rgba[p * 4 + 2], rgba[p * 4 + 3]}),
                  (std::vector<int>{0, 0, 0, 255}));
}

// An audio device that takes 1024-frame buffers at 48 kHz: what it has played
// moves in 21 ms steps. Pictures chosen by the clock at each 60 Hz refresh
// must still advance evenly: 70.086 retraces a second on 60 refreshes is one
// or two retraces a refresh, the two spread out, never zero or three.
TEST(ShowClock, FollowsASteppedAudioDeviceSmoothlyAndDropsFramesEvenly) {
    const double retrace = 800.0 * 449 / 25175000, buffer = 1024.0 / 48000, refresh = 1.0 / 60;
    const double latency = 0.03;  // the device starts 30 ms late
    host::ShowClock clock;
    long lastFrame = -1;
    int twos = 0, others = 0, sinceTwo = 0, closestTwos = 100;
    bool seenTwo = false;
    for (int k = 0; k < 60 * 20; ++k) {
        const double real = k * refresh;
        for (double t = real - refresh; t < real; t += 0.001) {  // observed every millisecond
            const double played = std::max(0.0, std::floor((t - latency) / buffer) * buffer);
            clock.follow(t, played);
        }
        const long frame = static_cast<long>(std::floor(clock.at(real) / retrace));
        if (k > 60 * 5) {  // settled
            const long step = frame - lastFrame;
            ++sinceTwo;
            if (step == 2) {
                ++twos;
                if (seenTwo) closestTwos = std::min(closestTwos, sinceTwo);
                seenTwo = true;
                sinceTwo = 0;
            } else if (step != 1) {
                ++others;
            }
        }
        lastFrame = frame;
    }
    EXPECT_EQ(others, 0);
    const double expected = (60 * 15 - 1) * (retrace > 0 ? (1 / retrace - 60) / 60 : 0);
    EXPECT_NEAR(twos, expected, 3);
    EXPECT_GE(closestTwos, 5) << "the skipped retraces are spread out";
    // And it is where the device is, give or take half a buffer.
    const double now = 60 * 20 * refresh;
    EXPECT_NEAR(clock.at(now), now - latency - buffer / 2, buffer);
}

TEST(ShowClock, JumpsOverLargeErrorsAndNeverRacesToCatchUp) {
    host::ShowClock clock;
    clock.start(100, 0);
    clock.follow(101, 3);  // the device skipped ahead (a new stream)
    EXPECT_NEAR(clock.at(101), 3, 1e-9);
    clock.notBehind(102, 4.0, 0.25);  // in step: unchanged
    EXPECT_NEAR(clock.at(102), 4, 1e-9);
    clock.notBehind(110, 5, 0.25);  // the show stood still for 7 s: resume from where it is
    EXPECT_NEAR(clock.at(110), 5, 1e-9);
}

}  // namespace
