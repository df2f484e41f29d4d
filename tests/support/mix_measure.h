// What a listener's ear and a meter make of a stereo mix: how its energy
// spreads over the spectrum (shares of bands, centroid, roll-off), how alike
// its two sides are, and its peak and loudness. The spectrum is the average
// of Hann-windowed power spectra of 8,192 frames, half overlapping, of the
// two sides summed in power (so a sound panned hard counts as much as one in
// the middle), through FFTW.
#pragma once

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace testing_support {

struct MixFigures {
    double belowHz60Share = 0;  // of the energy, 0..1
    double belowHz120Share = 0;
    double midShare = 0;  // 120 Hz to 2 kHz
    double highShare = 0;  // 2 to 8 kHz
    double centroidHz = 0;
    double rolloff95Hz = 0;  // below it lies 95% of the energy
    double correlation = 0;  // of the left and right samples, -1..1
    double peakDbfs = -200;
    double rmsDbfs = -200;  // both sides together
    std::size_t fullScaleSamples = 0;  // at -32768 or 32767
};

// `frames` interleaved left, right at `rateHz`.
inline MixFigures measureMix(std::span<const std::int16_t> frames, double rateHz) {
    constexpr int kWindow = 8192, kBins = kWindow / 2 + 1;
    MixFigures m;
    const std::size_t n = frames.size() / 2;
    if (n < std::size_t(kWindow)) return m;

    double sumL = 0, sumR = 0, sumLL = 0, sumRR = 0, sumLR = 0;
    int peak = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double l = frames[2 * i], r = frames[2 * i + 1];
        sumL += l, sumR += r, sumLL += l * l, sumRR += r * r, sumLR += l * r;
        for (int s : {int(frames[2 * i]), int(frames[2 * i + 1])}) {
            peak = std::max(peak, std::abs(s));
            if (s == 32767 || s == -32768) ++m.fullScaleSamples;
        }
    }
    const double meanL = sumL / n, meanR = sumR / n;
    const double varL = sumLL / n - meanL * meanL, varR = sumRR / n - meanR * meanR;
    const double cov = sumLR / n - meanL * meanR;
    m.correlation = varL > 0 && varR > 0 ? cov / std::sqrt(varL * varR) : 0;
    m.peakDbfs = peak > 0 ? 20 * std::log10(peak / 32768.0) : -200;
    const double meanSquare = (sumLL + sumRR) / (2.0 * n);
    m.rmsDbfs = meanSquare > 0 ? 10 * std::log10(meanSquare / (32768.0 * 32768.0)) : -200;

    std::vector<double> window(kWindow), in(kWindow), power(kBins, 0.0);
    for (int i = 0; i < kWindow; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / kWindow);
    fftw_complex* out = fftw_alloc_complex(kBins);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(kWindow, in.data(), out, FFTW_ESTIMATE);
    for (std::size_t start = 0; start + kWindow <= n; start += kWindow / 2) {
        for (int side = 0; side < 2; ++side) {
            const double mean = side == 0 ? meanL : meanR;
            for (int i = 0; i < kWindow; ++i) in[i] = (frames[2 * (start + i) + side] - mean) * window[i];
            fftw_execute(plan);
            for (int k = 0; k < kBins; ++k) power[k] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
        }
    }
    fftw_destroy_plan(plan);
    fftw_free(out);

    double total = 0, deep = 0, below = 0, mid = 0, high = 0, moment = 0;
    for (int k = 1; k < kBins; ++k) {
        const double hz = k * rateHz / kWindow;
        total += power[k];
        moment += hz * power[k];
        if (hz < 60) deep += power[k];
        if (hz < 120)
            below += power[k];
        else if (hz < 2000)
            mid += power[k];
        else if (hz < 8000)
            high += power[k];
    }
    if (total <= 0) return m;
    m.belowHz60Share = deep / total;
    m.belowHz120Share = below / total;
    m.midShare = mid / total;
    m.highShare = high / total;
    m.centroidHz = moment / total;
    double running = 0;
    for (int k = 1; k < kBins; ++k) {
        running += power[k];
        if (running >= 0.95 * total) {
            m.rolloff95Hz = k * rateHz / kWindow;
            break;
        }
    }
    return m;
}

}  // namespace testing_support
