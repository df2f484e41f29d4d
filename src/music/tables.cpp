/*
 * Holds the lookup data that turns song values into card and timer settings. Finetune k picks the
 * same row in the rates and in the periods, so those two tables must keep one order. Periods and
 * tempos are built by constexpr functions, from a shorter table and from a formula; the others are
 * literals. The tempo and voice-count tables do not start at zero: their index is the value less
 * 32 or less 9.
 */
#include "music/tables.h"

namespace music {

// Entry 0 is not zero; it is the quiet level restartSong writes before it stops a voice. The steps
// shrink as volume rises: 0 to 1 adds 0x5460, 63 to 64 only 0x64. The last entry must equal
// kFullCardVolume.
const std::array<std::uint16_t, 65> VolumeTable{
    // clang-format off
    0x394A, 0x8DAA, 0x9E55, 0xA8C0, 0xAF00, 0xB540, 0xB96A, 0xBC8A, 0xBFAA, 0xC2CA, 0xC5EA, 0xC885, 0xCA15,
    0xCBA5, 0xCD35, 0xCEC5, 0xD055, 0xD1E5, 0xD375, 0xD505, 0xD695, 0xD825, 0xD930, 0xD9F8, 0xDAC0, 0xDB88,
    0xDC50, 0xDD18, 0xDDE0, 0xDEA8, 0xDF70, 0xE038, 0xE100, 0xE1C8, 0xE290, 0xE358, 0xE420, 0xE4E8, 0xE5B0,
    0xE678, 0xE740, 0xE808, 0xE8D0, 0xE976, 0xE9DA, 0xEA3E, 0xEAA2, 0xEB06, 0xEB6A, 0xEBCE, 0xEC32, 0xEC96,
    0xECFA, 0xED5E, 0xEDC2, 0xEE26, 0xEE8A, 0xEEEE, 0xEF52, 0xEFB6, 0xF01A, 0xF07E, 0xF0E2, 0xF146, 0xF1AA,
    // clang-format on
};

// The index is the finetune's low four bits: -8 is entry 8 (7897) and -1 is entry 15 (8309), so
// the rates drop between entries 7 and 8.
const std::array<std::uint16_t, kFinetunes> FinetuneRates{
    8368, 8427, 8486, 8547, 8609, 8671, 8735, 8799, 7897, 7958, 8012, 8075, 8130, 8186, 8252, 8309,
};

namespace {

// The three octaves of each finetune as trackers publish them (C-1 to B-3),
// finetunes 0..+7 then -8..-1.
using Octaves = std::array<std::uint16_t, 36>;
constexpr std::array<Octaves, kFinetunes> PublishedPeriods{{
    // clang-format off
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
     302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
     300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
     298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
     296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
     294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
     292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
     290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
     288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
     320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
     318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
     316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
     314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
     312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
     309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
     307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
     305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
    // clang-format on
}};

// Five octaves: the published three in the middle, the octave below them
// doubled from the lowest published one, the octave above halved (rounded
// down) from the highest.
constexpr std::array<PeriodTable, kFinetunes> extendPeriods() {
    std::array<PeriodTable, kFinetunes> tables{};
    for (unsigned k = 0; k < kFinetunes; ++k) {
        const Octaves& p = PublishedPeriods[k];
        // For finetune 0 this gives 1712 at entry 0, 856 at entry 12, and 214 / 2 = 107 at entry
        // 48. Over all finetunes the results run from 54 to 1814, inside the range the frequency
        // table covers.
        for (unsigned n = 0; n < 12; ++n) tables[k][n] = static_cast<std::uint16_t>(p[n] * 2);
        for (unsigned n = 0; n < 36; ++n) tables[k][12 + n] = p[n];
        for (unsigned n = 0; n < 12; ++n) tables[k][48 + n] = static_cast<std::uint16_t>(p[24 + n] / 2);
    }
    return tables;
}

// A tick rate of 2T/5 per second; below tempo 46 the divisor would not fit
// in 16 bits, so two interrupts make one tick there. Six tempos round up.
constexpr std::array<TempoSetting, 256 - kSlowestTempo> buildTempos() {
    std::array<TempoSetting, 256 - kSlowestTempo> table{};
    for (unsigned t = kSlowestTempo; t < 256; ++t) {
        // Tempo 45 with one interrupt per tick would need 5,965,900 / 90 = 66,287, too large for
        // 16 bits; tempo 46 needs 64,846, which fits.
        const std::uint32_t divider = t < 46 ? 2 : 1;
        const std::uint32_t num = 1193180u * 5u;
        const std::uint32_t den = 2u * t * divider;
        // This is not rounding to nearest. Tempo 125 gives 23,863.6 and stays at 23,863, equal to
        // kPlayerTimerDivisor, while tempo 32 gives 46,608.6 and becomes 46,609.
        const bool roundUp = t == 32 || t == 45 || t == 48 || t == 54 || t == 56 || t == 60;
        const std::uint32_t divisor = roundUp ? (num + den - 1) / den : num / den;
        table[t - kSlowestTempo] = {static_cast<std::uint8_t>(divider), static_cast<std::uint16_t>(divisor)};
    }
    return table;
}

}  // namespace

const std::array<PeriodTable, kFinetunes> PeriodTables = extendPeriods();

// Only the positive half is stored, so the sign of the other half must come from the code that
// reads it. The peak is entry 16; entry 8 is 255 x 0.7071 = 180.
const std::array<std::uint8_t, 32> SineTable{
    // clang-format off
    0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212, 225, 236, 244, 250, 254,
    255, 254, 250, 244, 236, 225, 212, 197, 180, 162, 142, 120, 98,  74,  50,  25,
    // clang-format on
};

// The index is the voice count less 9: the player's 20 voices use entry 11, which is 31.
const std::array<std::uint8_t, 24> RateDivisors{
    74, 66, 60, 54, 50, 46, 43, 40, 37, 35, 33, 31, 30, 28, 27, 26, 25, 24, 23, 22, 21, 20, 20, 19,
};

// runSequenceEffect turns away parameters below 32 before it subtracts; the upper end needs no
// check because a byte cannot exceed 255, the last tempo here.
const std::array<TempoSetting, 256 - kSlowestTempo> TempoTable = buildTempos();

}  // namespace music
