#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "display/display.h"
#include "pc/bios.h"
#include "support/quiet_host.h"

namespace {

using testing_support::QuietHost;
using testing_support::RecordingHost;

struct FadeCase {
    const char* name;
    std::uint8_t from, to;
    std::vector<std::uint8_t> firstSteps;  // what steps 1, 2, ... show
    std::uint8_t step31, step32;
};

// By name: the test's name in ctest stays the same from build to build, not
// the bytes of the case with its pointers in them.
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class Fade : public ::testing::TestWithParam<FadeCase> {};

// Fades entry 33's red through one retrace a step and reads what each step showed.
TEST_P(Fade, ShowsTheRoundedDownValueOfEveryStep) {
    const FadeCase& c = GetParam();
    RecordingHost host;
    pc::Machine m(host);
    display::Display d(m);
    m.out8(pc::Vga::kDacWriteIndex, 33);
    m.out8(pc::Vga::kDacData, c.from);
    std::array<std::uint8_t, 96> target{};
    target[3] = c.to;  // entry 33 is the second of the 32 faded from entry 32
    const std::uint64_t before = m.retraces();
    const std::size_t framesBefore = host.dacs.size();
    display::fadePalette(d, 32, 1, target.data());
    EXPECT_EQ(m.retraces() - before, 33u);
    // Each step is written just after the retrace that ends its wait begins, so
    // the frame of the next retrace is the first to show it.
    std::vector<std::uint8_t> shown;
    for (std::size_t f = framesBefore + 1; f < host.dacs.size(); ++f) shown.push_back(host.dacs[f][33 * 3]);
    ASSERT_EQ(shown.size(), 32u);
    for (std::size_t i = 0; i < c.firstSteps.size(); ++i) EXPECT_EQ(shown[i], c.firstSteps[i]) << "step " << i + 1;
    EXPECT_EQ(shown[30], c.step31);
    EXPECT_EQ(shown[31], c.step32);
    EXPECT_EQ(m.vga().dac()[33 * 3], c.to);
}

INSTANTIATE_TEST_SUITE_P(Examples, Fade,
                         ::testing::Values(FadeCase{"Down", 63, 0, {61, 59, 57}, 1, 0},
                                           FadeCase{"Up", 0, 63, {1, 3, 5}, 61, 63},
                                           FadeCase{"ToThirtyNine", 0, 39, {1, 2, 3, 4, 6, 7}, 37, 39},
                                           FadeCase{"ByOne", 20, 21, {20, 20, 20}, 20, 21}),
                         [](const auto& p) { return p.param.name; });

TEST(Fade, TakesThirtyThreeStepsOfRetracesAndTouchesOnlyItsEntries) {
    QuietHost host;
    pc::Machine m(host);
    display::Display d(m);
    std::array<std::uint8_t, 768> all;
    all.fill(17);
    display::setPalette(d, all.data(), 768);
    std::array<std::uint8_t, 96> target{};
    const std::uint64_t before = m.retraces();
    display::fadePalette(d, 32, 3, target.data());
    EXPECT_EQ(m.retraces() - before, 99u);
    for (std::size_t i = 0; i < 768; ++i) EXPECT_EQ(m.vga().dac()[i], (i >= 96 && i < 192) ? 0 : 17) << i;
    // Towards what is already shown: nothing changes, the time is still taken.
    display::fadePalette(d, 32, 2, target.data());
    EXPECT_EQ(m.retraces() - before, 99u + 66u);
}

TEST(SetPalette, SendsBytesFromEntryZeroOnly) {
    QuietHost host;
    pc::Machine m(host);
    display::Display d(m);
    std::array<std::uint8_t, 768> ones;
    ones.fill(1);
    display::setPalette(d, ones.data(), 768);
    std::array<std::uint8_t, 192> zeros{};
    const pc::Time t = m.now();
    display::setPalette(d, zeros.data(), 192);
    EXPECT_EQ(m.now(), t);  // no wait
    for (std::size_t i = 0; i < 768; ++i) EXPECT_EQ(m.vga().dac()[i], i < 192 ? 0 : 1) << i;
}

TEST(WaitRetrace, CalledInsideARetraceWaitsForTheNextToBegin) {
    QuietHost host;
    pc::Machine m(host);
    display::Display d(m);
    display::waitRetrace(d, 1);
    const std::uint64_t k = m.retraces();
    EXPECT_EQ(m.now(), pc::VgaTiming::retraceStart(k));
    ASSERT_TRUE(pc::VgaTiming::inRetrace(m.now()));  // called while this retrace is under way
    display::waitRetrace(d, 1);
    EXPECT_EQ(m.now(), pc::VgaTiming::retraceStart(k + 1));
    display::waitRetrace(d, 6);
    EXPECT_EQ(m.now(), pc::VgaTiming::retraceStart(k + 7));
}

TEST(Screen, OffsetsWrapAtSixtyFourKilobytes) {
    QuietHost host;
    pc::Machine m(host);
    pc::bios::setVideoMode(m, 0x13);
    display::Screen s(m);
    const std::array<std::uint8_t, 10> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    s.copy(65530, bytes.data(), bytes.size());
    EXPECT_EQ(s.at(65535), 6);
    EXPECT_EQ(s.at(0), 7);
    EXPECT_EQ(s.at(3), 10);
    s.fill(static_cast<std::uint16_t>(65536 - 2), 0xEE, 4);
    EXPECT_EQ(s.at(65534), 0xEE);
    EXPECT_EQ(s.at(1), 0xEE);
    EXPECT_EQ(s.at(2), 9);
    // Longer than one vector step, so both the wide and the byte loop run on each side.
    std::array<std::uint8_t, 40> picture{};
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(250 + i);
    s.copyRaised(65536 - 21, picture.data(), picture.size(), 10);
    EXPECT_EQ(s.at(65536 - 21), 4) << "raised modulo 256";
    EXPECT_EQ(s.at(65535), static_cast<std::uint8_t>(250 + 20 + 10));
    EXPECT_EQ(s.at(0), static_cast<std::uint8_t>(250 + 21 + 10));
    EXPECT_EQ(s.at(18), static_cast<std::uint8_t>(250 + 39 + 10));
    EXPECT_EQ(s.at(19), 0);
    EXPECT_EQ(*m.at(0xA0000 + 64000 + 5), 0);  // the hidden bytes are memory like the rest
}

// Rectangles of every width class (bytes one at a time, in 8s, in 16s with an
// overlapping last step) drawn across the end of the window, their picture
// rows read forwards, repeated and backwards: each row lands 320 bytes after
// the last, raised, and the row that crosses the end wraps to the top.
TEST(Screen, RowsLandRowByRowAndWrapWhereARowCrossesTheEnd) {
    constexpr std::size_t kRows = 3;
    for (const std::size_t width : {5u, 8u, 13u, 16u, 40u, 50u}) {
        std::vector<std::uint8_t> picture(width * kRows);
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(3 * i + 250);
        const auto w = static_cast<std::ptrdiff_t>(width);
        for (const std::ptrdiff_t stride : {w, std::ptrdiff_t{0}, -w}) {
            QuietHost host;
            pc::Machine m(host);
            display::Screen s(m);
            const auto top = static_cast<std::uint16_t>(65536 - 320 - width / 2);  // row 1 crosses the end
            const std::uint8_t* first = stride < 0 ? picture.data() + (kRows - 1) * width : picture.data();
            s.copyRaisedRows(top, first, width, stride, kRows, 7);
            auto raised = [&](std::size_t row, std::size_t x) {
                return static_cast<std::uint8_t>(
                    first[stride * static_cast<std::ptrdiff_t>(row) + static_cast<std::ptrdiff_t>(x)] + 7);
            };
            auto at = [&](std::size_t row, std::size_t x) {
                return s.at(static_cast<std::uint16_t>(top + 320 * row + x));
            };
            for (std::size_t row = 0; row < kRows; ++row) {
                for (std::size_t x = 0; x < width; ++x) {
                    ASSERT_EQ(at(row, x), raised(row, x))
                        << "width " << width << ", stride " << stride << ", row " << row << ", column " << x;
                }
            }
            EXPECT_EQ(s.at(static_cast<std::uint16_t>(top + width)), 0) << "nothing right of it, width " << width;
            EXPECT_EQ(s.at(static_cast<std::uint16_t>(top - 1)), 0) << "nothing left of it, width " << width;

            s.fillRows(static_cast<std::uint16_t>(top + 1), 0xAB, width - 1, kRows - 1);
            for (std::size_t row = 0; row < kRows; ++row) {
                for (std::size_t x = 0; x < width; ++x) {
                    const bool filled = row < kRows - 1 && x >= 1;
                    ASSERT_EQ(at(row, x), filled ? 0xAB : raised(row, x))
                        << "width " << width << ", row " << row << ", column " << x;
                }
            }
            EXPECT_EQ(s.at(static_cast<std::uint16_t>(top + width)), 0) << "the fill stops at its width";
        }
    }
}

}  // namespace
