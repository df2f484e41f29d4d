// A stereo mix's loudness as EBU R 128 defines it, through libebur128:
// integrated loudness, loudness range and true peak.
#pragma once

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace song_test {

struct Loudness {
    double integratedLufs = -HUGE_VAL;
    double rangeLu = 0;
    double truePeakDbtp = -HUGE_VAL;
};

// `frames` interleaved left, right at `rateHz`; NaN figures if the meter
// cannot be set up.
inline Loudness measureLoudness(std::span<const std::int16_t> frames, unsigned long rateHz) {
    Loudness out;
    ebur128_state* meter = ebur128_init(2, rateHz, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (meter == nullptr || ebur128_add_frames_short(meter, frames.data(), frames.size() / 2) != EBUR128_SUCCESS) {
        if (meter != nullptr) ebur128_destroy(&meter);
        return {NAN, NAN, NAN};
    }
    double peak = 0;
    for (unsigned side = 0; side < 2; ++side) {
        double p = 0;
        peak = ebur128_true_peak(meter, side, &p) == EBUR128_SUCCESS ? std::max(peak, p) : NAN;
        if (std::isnan(peak)) break;
    }
    if (ebur128_loudness_global(meter, &out.integratedLufs) != EBUR128_SUCCESS) out.integratedLufs = NAN;
    if (ebur128_loudness_range(meter, &out.rangeLu) != EBUR128_SUCCESS) out.rangeLu = NAN;
    out.truePeakDbtp = peak > 0 ? 20 * std::log10(peak) : peak == 0 ? -HUGE_VAL : NAN;
    ebur128_destroy(&meter);
    return out;
}

}  // namespace song_test
