// Shots as the options ask for them: the picture of the first retrace at or
// after the requested time, in 8-bit RGB where a 6-bit component c becomes
// (c << 2) | (c >> 4), read back from the PNG file that was written.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/outputs/file_outputs.h"
#include "host/outputs/shot_sink.h"
#include "host/session/fanout.h"
#include "pc/vga.h"
#include "support/quiet_host.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// 6-bit components 0..63 as 8 bits: the top two bits repeated below.
const std::uint8_t kEightBit[64] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,
                                    65,  69,  73,  77,  81,  85,  89,  93,  97,  101, 105, 109, 113, 117, 121, 125,
                                    130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
                                    195, 199, 203, 207, 211, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};

std::vector<std::uint8_t> readRgb(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    return rgb;
}

// Frame k: pixel x of every row shows colour x mod 64, whose red is x mod 64,
// green 63 - that, and blue (x mod 64 + 16 k) mod 64, so the frame can be told.
struct Frames {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64000);
    std::vector<std::vector<std::uint8_t>> dacs;
    Frames() {
        for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<std::uint8_t>(i % 320 % 64);
        for (int k = 0; k < 4; ++k) {
            std::vector<std::uint8_t> dac(768, 0);
            for (int c = 0; c < 64; ++c) {
                dac[3 * c] = static_cast<std::uint8_t>(c);
                dac[3 * c + 1] = static_cast<std::uint8_t>(63 - c);
                dac[3 * c + 2] = static_cast<std::uint8_t>((c + 16 * k) % 64);
            }
            dacs.push_back(dac);
        }
    }
    pc::Frame frame(int k, pc::Time t) const {
        return {pixels, dacs[static_cast<std::size_t>(k)], 0x13, static_cast<std::uint64_t>(k + 1), t};
    }
};

TEST(Shots, TheFirstRetraceAtOrAfterTheTimeInEightBitColour) {
    const testing_support::ScratchDir dir("shots");
    testing_support::QuietHost quiet;
    host::Fanout capture;
    capture.showOn(quiet);
    host::FileOutputOptions options;
    options.shotSeconds = {2.0};
    options.shotDir = dir.path().string();
    host::Problems problems;
    ASSERT_TRUE(host::addFileOutputs(capture, options, {}, problems)) << problems;

    // Retraces 14.3 ms apart around the requested 2 s: the second is the first at or after it.
    const Frames frames;
    const pc::Time t = pc::secondsToTime(2.0);
    const pc::Time period = pc::secondsToTime(0.0143);
    const pc::Time times[4] = {t - period / 3, t - period / 3 + period, t - period / 3 + 2 * period,
                               t - period / 3 + 3 * period};
    for (int k = 0; k < 4; ++k) capture.presentFrame(frames.frame(k, times[k]));
    capture.finish(times[3], problems);
    EXPECT_TRUE(problems.empty()) << problems;

    const std::vector<std::uint8_t> rgb = readRgb(dir / "shot-0002000.png");
    ASSERT_EQ(rgb.size(), 320u * 200 * 3);
    for (int x = 0; x < 320; ++x) {
        const int c = x % 64;
        ASSERT_EQ(rgb[3 * x], kEightBit[c]) << "red of 6-bit " << c;
        ASSERT_EQ(rgb[3 * x + 1], kEightBit[63 - c]) << "green of 6-bit " << 63 - c;
        ASSERT_EQ(rgb[3 * x + 2], kEightBit[(c + 16) % 64]) << "blue: the picture of the second retrace";
    }
    const std::size_t lastRow = 199 * 320 * 3;
    EXPECT_EQ(rgb[lastRow + 3 * 63], kEightBit[63]);
}

// A time on a retrace's start, typed to the picosecond as a user would: that
// retrace's picture (the first retrace at or after the time: at, not after);
// a picosecond later, the next one's. The retraces are the emulated ones:
// retrace 2014 starts at exactly 28.736 s, so no rounding can hide an
// off-by-one.
TEST(Shots, ATimeOnARetracesStartTakesThatRetrace) {
    constexpr std::uint64_t kRetrace = 2014;
    const pc::Time on = pc::VgaTiming::retraceStart(kRetrace);
    ASSERT_EQ(on, pc::secondsToTime(28.736));
    struct Case {
        pc::Time at;
        int picture;  // 1: the retrace at the time's own start
    };
    const Case cases[] = {{on - 1, 1}, {on, 1}, {on + 1, 2}, {pc::VgaTiming::retraceStart(kRetrace + 1), 2}};
    const Frames frames;
    for (const Case& c : cases) {
        const std::string typed = std::to_string(c.at / pc::kTimeUnitsPerSecond) + "." +
                                  std::string(12 - std::to_string(c.at % pc::kTimeUnitsPerSecond).size(), '0') +
                                  std::to_string(c.at % pc::kTimeUnitsPerSecond);
        SCOPED_TRACE("--shot " + typed);
        const double seconds = std::strtod(typed.c_str(), nullptr);  // as the options read it
        const testing_support::ScratchDir dir("shots");
        testing_support::QuietHost quiet;
        host::Fanout capture;
        capture.showOn(quiet);
        host::FileOutputOptions options;
        options.shotSeconds = {seconds};
        options.shotDir = dir.path().string();
        host::Problems problems;
        ASSERT_TRUE(host::addFileOutputs(capture, options, {}, problems)) << problems;
        for (int k = 0; k < 4; ++k)
            capture.presentFrame(frames.frame(k, pc::VgaTiming::retraceStart(kRetrace - 1 + static_cast<unsigned>(k))));
        capture.finish(pc::VgaTiming::retraceStart(kRetrace + 3), problems);
        EXPECT_TRUE(problems.empty()) << problems;
        const std::vector<std::uint8_t> rgb = readRgb(dir / host::shotFileName(seconds));
        ASSERT_EQ(rgb.size(), 320u * 200 * 3);
        EXPECT_EQ(rgb[2], kEightBit[16 * c.picture]) << "blue of the first pixel: the picture of retrace "
                                                     << kRetrace - 1 + static_cast<unsigned>(c.picture) << " wanted";
    }
}

}  // namespace
