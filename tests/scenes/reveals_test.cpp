#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "scene_fixture.h"

namespace {

using scene_test::colourOf;
using scene_test::SceneFixture;

// The colours the display shows: each pixel's DAC entry.
std::vector<std::array<std::uint8_t, 3>> visible(const std::vector<std::uint8_t>& pixels,
                                                 const std::array<std::uint8_t, 768>& dac) {
    std::vector<std::array<std::uint8_t, 3>> out(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = colourOf(dac, pixels[i]);
    return out;
}

bool bankIs(const std::array<std::uint8_t, 768>& dac, int bank, const std::uint8_t* palette96) {
    return std::equal(palette96, palette96 + 96, dac.begin() + 96 * bank);
}

struct RevealCase {
    const char* name;
    void (*routine)(display::Display&, const scenes::SceneData&);
    bool titlePage;
    int firstRow, rows, screenRow, bank;
    std::uint64_t retraces;
};

const RevealCase kReveals[] = {
    // clang-format off
    {"revealGroupName", scenes::revealGroupName, true, 0, 62, 30, 0, 198},
    {"revealPresents", scenes::revealPresents, true, 63, 20, 100, 1, 99},
    {"revealIntroCalled", scenes::revealIntroCalled, true, 85, 20, 40, 0, 198},
    {"revealTitle", scenes::revealTitle, true, 105, 80, 60, 1, 198},
    {"revealCredits", scenes::revealCredits, false, 23, 25, 23, 0, 66},
    // clang-format on
};

// Each reveal, from the state its place in the show gives it (bank 0 lit for
// a bank-1 band, both dark otherwise), puts its band in bank 0 and lights
// its bank in its time; nothing else on the screen changes.
TEST(Reveals, CopyTheirBandAndLightTheirBankInTheirTime) {
    for (const RevealCase& c : kReveals) {
        SceneFixture t;
        if (c.bank == 1) t.upload(t.greyPalette, 96);
        std::fill(t.screen(), t.screen() + 64000, std::uint8_t{7});
        EXPECT_EQ(t.retracesDuring([&] { c.routine(t.display, t.data); }), c.retraces) << c.name;
        const std::vector<std::uint8_t>& picture = c.titlePage ? t.pictureA : t.pictureB;
        for (int y = 0; y < 200; ++y) {
            const bool inBand = y >= c.screenRow && y < c.screenRow + c.rows;
            for (int x = 0; x < 320; ++x) {
                const std::uint8_t expected = inBand ? picture[(c.firstRow + y - c.screenRow) * 320 + x] : 7;
                ASSERT_EQ(t.screen()[y * 320 + x], expected) << c.name << " at " << x << "," << y;
            }
        }
        const auto dac = t.dac();
        EXPECT_TRUE(bankIs(dac, c.bank, t.greyPalette.data())) << c.name;
    }
}

// A band that comes up in bank 0 on a dark page is black before the first
// fade step and full only at the end.
TEST(Reveals, ABankZeroBandComesUpFromBlack) {
    SceneFixture t;
    t.upload(t.blackPalette);
    scenes::revealGroupName(t.display, t.data);
    ASSERT_EQ(t.host.frames.size(), 198u);
    const auto& first = t.host.frames.front();  // before the first step is written
    for (std::size_t i = 30 * 320; i < 92 * 320; ++i) ASSERT_EQ(colourOf(first.dac, first.pixels[i])[0], 0);
    EXPECT_EQ(colourOf(t.host.frames[6].dac, 31)[0], 1);  // after step 1 of 0 -> 63
    EXPECT_EQ(colourOf(t.host.frames.back().dac, 31)[0], 63);
}

// PRESENTS joins the group's name: the name stays at full brightness through
// the whole fade, and lowering the new band at the end changes nothing seen.
TEST(Reveals, ABankOneRevealKeepsTheLitLinesAndItsLoweringIsInvisible) {
    struct Pair {
        void (*first)(display::Display&, const scenes::SceneData&);
        void (*second)(display::Display&, const scenes::SceneData&);
        int litFrom, litRows;  // screen rows of the line already shown
    };
    const Pair pairs[] = {{scenes::revealGroupName, scenes::revealPresents, 30, 62},
                          {scenes::revealIntroCalled, scenes::revealTitle, 40, 20}};
    for (const Pair& p : pairs) {
        SceneFixture t;
        t.upload(t.blackPalette);
        p.first(t.display, t.data);
        const auto litBefore =
            visible(std::vector<std::uint8_t>(t.screen() + 320 * p.litFrom, t.screen() + 320 * (p.litFrom + p.litRows)),
                    t.dac());
        t.host.frames.clear();
        p.second(t.display, t.data);
        for (const auto& shown : t.host.frames) {
            const std::vector<std::uint8_t> lit(shown.pixels.begin() + 320 * p.litFrom,
                                                shown.pixels.begin() + 320 * (p.litFrom + p.litRows));
            ASSERT_EQ(visible(lit, shown.dac), litBefore);
        }
        // The last frame of the fade against what shows after the lowering.
        const auto& last = t.host.frames.back();
        const std::vector<std::uint8_t> after(t.screen(), t.screen() + 64000);
        EXPECT_EQ(visible(last.pixels, last.dac), visible(after, t.dac()));
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](auto px) { return px <= 31; })) << "back in bank 0";
    }
}

TEST(FadeOutAndClear, DarkensBothBanksClearsTheScreenAndLeavesTheRest) {
    SceneFixture t;
    std::array<std::uint8_t, 768> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>((i * 7) % 64);
    t.upload(palette);
    std::fill(t.screen(), t.screen() + 65536, std::uint8_t{40});
    EXPECT_EQ(t.retracesDuring([&] { scenes::fadeOutAndClear(t.display, t.data); }), 66u);
    const auto dac = t.dac();
    EXPECT_TRUE(std::all_of(dac.begin(), dac.begin() + 192, [](auto c) { return c == 0; }));
    EXPECT_TRUE(std::equal(dac.begin() + 192, dac.end(), palette.begin() + 192));
    EXPECT_TRUE(std::all_of(t.screen(), t.screen() + 64000, [](auto p) { return p == 0; }));
    // Bank 1 is not faded, only switched off after the fade.
    EXPECT_TRUE(bankIs(t.host.frames.back().dac, 1, palette.data() + 96));
}

// After a page with a bank-1 line has been cleared, the next bank-1 reveal
// fades in from black again.
TEST(FadeOutAndClear, ABankOneRevealAfterItStartsFromBlack) {
    SceneFixture t;
    t.upload(t.blackPalette);
    scenes::revealGroupName(t.display, t.data);
    scenes::revealPresents(t.display, t.data);
    scenes::fadeOutAndClear(t.display, t.data);
    scenes::revealIntroCalled(t.display, t.data);
    t.host.frames.clear();
    scenes::revealTitle(t.display, t.data);
    EXPECT_EQ(colourOf(t.host.frames.front().dac, 32 + 31)[0], 0);
    EXPECT_EQ(colourOf(t.host.frames.back().dac, 32 + 31)[0], 63);
}

TEST(CreditBands, EachWaitsOneRetraceThenCopiesItsTwentyRows) {
    const int firstRows[] = {61, 81, 100, 123, 145};
    for (std::uint8_t band = 1; band <= 5; ++band) {
        const int firstRow = firstRows[band - 1];
        SceneFixture t;
        std::fill(t.screen(), t.screen() + 65536, std::uint8_t{0xEE});
        EXPECT_EQ(t.retracesDuring([&] { scenes::showCreditBand(t.display, t.data, band); }), 1u) << firstRow;
        // The retrace came before the copy: the frame it showed is untouched.
        ASSERT_EQ(t.host.frames.size(), 1u);
        EXPECT_EQ(t.host.frames[0].pixels[320 * firstRow], 0xEE);
        for (int y = 0; y < 200; ++y) {
            const bool inBand = y >= firstRow && y < firstRow + 20;
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(t.screen()[y * 320 + x], inBand ? t.pictureB[y * 320 + x] : 0xEE) << x << "," << y;
            }
        }
    }
}

TEST(CreditBands, BandsTwoAndThreeBothWriteRowOneHundred) {
    SceneFixture t;
    for (std::uint8_t band : {2, 3}) {
        std::fill(t.screen() + 320 * 100, t.screen() + 320 * 101, std::uint8_t{0xEE});
        scenes::showCreditBand(t.display, t.data, band);
        EXPECT_TRUE(std::equal(t.screen() + 320 * 100, t.screen() + 320 * 101, t.pictureB.begin() + 320 * 100));
    }
}

TEST(CreditBands, ANumberOutsideOneToFiveDoesNothing) {
    for (std::uint8_t band : {0, 6, 255}) {
        SceneFixture t;
        std::fill(t.screen(), t.screen() + 65536, std::uint8_t{0xEE});
        EXPECT_EQ(t.retracesDuring([&] { scenes::showCreditBand(t.display, t.data, band); }), 0u) << int(band);
        EXPECT_TRUE(std::all_of(t.screen(), t.screen() + 65536, [](auto p) { return p == 0xEE; })) << int(band);
    }
}

}  // namespace
