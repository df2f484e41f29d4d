// The player's constant tables against their values worked out from the
// published numbers: the card volumes and rate divisors as listed, the sine
// and the tempo divisors from their formulas, and the period tables from the
// published three-octave tables of each finetune, stretched by an octave on
// each side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "music/tables.h"

namespace {

// Pins the table entry by entry as literals, because the steps follow no single formula: they
// shrink from thousands at the quiet end to 200 and then, from volume 43 up, to a constant 100.
// Volume 0 maps to 0x394A, not to zero, so code must not expect a zero card volume for a silent
// channel.
TEST(Tables, CardVolumesForChannelVolumes0To64) {
    const std::uint16_t expected[65] = {
        // clang-format off
        0x394A, 0x8DAA, 0x9E55, 0xA8C0, 0xAF00, 0xB540, 0xB96A, 0xBC8A, 0xBFAA, 0xC2CA, 0xC5EA, 0xC885, 0xCA15,
        0xCBA5, 0xCD35, 0xCEC5, 0xD055, 0xD1E5, 0xD375, 0xD505, 0xD695, 0xD825, 0xD930, 0xD9F8, 0xDAC0, 0xDB88,
        0xDC50, 0xDD18, 0xDDE0, 0xDEA8, 0xDF70, 0xE038, 0xE100, 0xE1C8, 0xE290, 0xE358, 0xE420, 0xE4E8, 0xE5B0,
        0xE678, 0xE740, 0xE808, 0xE8D0, 0xE976, 0xE9DA, 0xEA3E, 0xEAA2, 0xEB06, 0xEB6A, 0xEBCE, 0xEC32, 0xEC96,
        // clang-format on
        0xECFA, 0xED5E, 0xEDC2, 0xEE26, 0xEE8A, 0xEEEE, 0xEF52, 0xEFB6, 0xF01A, 0xF07E, 0xF0E2, 0xF146, 0xF1AA};
    // The bound is inclusive: volumes 0 to 64 make 65 entries.
    for (unsigned v = 0; v <= 64; ++v) EXPECT_EQ(music::VolumeTable[v], expected[v]) << "volume " << v;
    // 61866 is 0xF1AA, the entry for volume 64, so the constant and the end of the table have to
    // change together.
    EXPECT_EQ(music::kFullCardVolume, 61866u);
}

// The table is indexed by active voices minus 9, so 14 voices use entry 5, which is 46. Counts
// below 9 have no entry, and a caller has to keep the index within 0 to 23.
TEST(Tables, RateDivisorsFor9To32ActiveVoices) {
    const std::uint8_t expected[24] = {74, 66, 60, 54, 50, 46, 43, 40, 37, 35, 33, 31,
                                       30, 28, 27, 26, 25, 24, 23, 22, 21, 20, 20, 19};
    for (unsigned i = 0; i < 24; ++i) EXPECT_EQ(music::RateDivisors[i], expected[i]) << i + 9 << " voices";
}

// The 32 entries cover half a period, from 0 up to 255 at entry 16 and back down to 25 at entry
// 31. The closing zero at 32 is not stored, and no entry is negative, so the sign of the second
// half-wave has to come from outside the table.
TEST(Tables, SineIsAHalfWaveOf255) {
    for (unsigned i = 0; i < 32; ++i) {
        // Rounds to nearest instead of cutting off: entry 8 is 255 * sin(pi/4) = 180.3, giving
        // 180, and entry 31 is 24.99, giving 25.
        const auto expected = std::lround(255 * std::sin(M_PI * i / 32));
        EXPECT_EQ(music::SineTable[i], expected) << "entry " << i;
    }
}

// A tempo t stands for 2t/5 ticks a second, so the divisor is the 1193180 Hz timer clock divided
// by that rate and by the tick divider. Tempo 125 gives 50 ticks a second and 23863.6, stored as
// 23863.
TEST(Tables, TempoDivisorsRoundDownButForSixThatRoundUp) {
    struct Up {
        unsigned tempo;
        std::uint16_t divisor;
    };
    // These exceptions have to be listed because the fraction does not predict them: tempos 32 and
    // 64 both work out to 46608.59, yet 32 is stored as 46609 and 64 as 46608.
    const Up roundedUp[] = {{32, 46609}, {45, 33144}, {48, 62145}, {54, 55240}, {56, 53267}, {60, 49716}};
    for (unsigned t = 32; t <= 255; ++t) {
        // The timer's divisor has 16 bits. Tempo 45 undivided would need 66287, which does not
        // fit, so slower tempos run the timer at twice the tick rate; tempo 46 needs 64846 and
        // fits.
        const unsigned divider = t < 46 ? 2 : 1;
        const double exact = 1193180.0 * 5 / (2.0 * t * divider);
        bool up = false;
        for (const Up& u : roundedUp) up = up || u.tempo == t;
        // Entry 0 belongs to the slowest tempo, so the subtraction must not go below zero, where
        // the unsigned index would wrap.
        const music::TempoSetting& s = music::TempoTable[t - music::kSlowestTempo];
        EXPECT_EQ(s.tickDivider, divider) << "tempo " << t;
        EXPECT_EQ(s.divisor, static_cast<std::uint16_t>(up ? std::ceil(exact) : std::floor(exact))) << "tempo " << t;
    }
    // Checks the six exceptions against literals too, so that they do not rest on the
    // floating-point formula alone.
    for (const Up& u : roundedUp) EXPECT_EQ(music::TempoTable[u.tempo - 32].divisor, u.divisor) << "tempo " << u.tempo;
}

// Entries 0 to 7 are finetunes 0 to 7 and entries 8 to 15 are -8 to -1, the order of a signed
// four-bit number. That is why the rate drops from 8799 at entry 7 to 7897 at entry 8.
TEST(Tables, FinetuneRatesAndDefaultPans) {
    const std::uint16_t rates[16] = {8368, 8427, 8486, 8547, 8609, 8671, 8735, 8799,
                                     7897, 7958, 8012, 8075, 8130, 8186, 8252, 8309};
    for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(music::FinetuneRates[k], rates[k]) << "finetune " << k;
    // The pattern 5, 10, 10, 5 repeats for the second group of four channels.
    const std::uint8_t pans[8] = {5, 10, 10, 5, 5, 10, 10, 5};
    for (unsigned c = 0; c < 8; ++c) EXPECT_EQ(music::DefaultPan[c], pans[c]) << "channel " << c;
}

// The published periods of notes C-1 to B-3, finetune 0 to 7, then -8 to -1.
const std::uint16_t kPublished[16][36] = {
    // clang-format off
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},  // finetune 0
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},  // finetune 1
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},  // finetune 2
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},  // finetune 3
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},  // finetune 4
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},  // finetune 5
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},  // finetune 6
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},  // finetune 7
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},  // finetune -8
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},  // finetune -7
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},  // finetune -6
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},  // finetune -5
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},  // finetune -4
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},  // finetune -3
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},  // finetune -2
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},  // finetune -1
    // clang-format on
};

// Each table holds 60 periods in five octaves of 12. Doubling a period lowers a note by an octave
// and halving raises it, so the outer octaves can be derived from the published ones.
TEST(Tables, PeriodTablesArePublishedOctavesWithOneDoubledBelowAndOneHalvedAbove) {
    for (unsigned k = 0; k < 16; ++k) {
        std::uint16_t expected[60];
        // The middle 36 entries are copied, not computed, since the published octaves round
        // unevenly: for finetune 0, 453 halves to 226 but 285 to 143.
        for (unsigned n = 0; n < 36; ++n) expected[12 + n] = kPublished[k][n];
        for (unsigned n = 0; n < 12; ++n) expected[n] = static_cast<std::uint16_t>(2 * kPublished[k][n]);
        // Takes the third published octave, notes 24 to 35, and the integer division drops any
        // half: 113 / 2 gives 56.
        for (unsigned n = 0; n < 12; ++n) expected[48 + n] = static_cast<std::uint16_t>(kPublished[k][24 + n] / 2);
        for (unsigned n = 0; n < 60; ++n)
            EXPECT_EQ(music::PeriodTables[k][n], expected[n]) << "table " << k << ", entry " << n;
    }
    // Finetune 0 begins and ends as listed in full: 1712 ... 56.
    EXPECT_EQ(music::PeriodTables[0][0], 1712);
    EXPECT_EQ(music::PeriodTables[0][59], 56);
}

}  // namespace
