// The song's three instruments, synthesized: a pad, a bass and a drum kit.
//
// The looped sounds are sums of sine partials whose every frequency is a whole
// number of cycles over the loop, with the phase taken from an integer count
// (k * cycles * i mod loop length), so the loop repeats bit for bit and the
// card's jump from loop end back to loop start joins two equal samples. The
// sample at the loop end is the one at the loop start (the card plays the end
// and then goes on just past the start); a few guard bytes follow it, because
// the card's interpolation reads one byte ahead.
//
// Only + - * / on doubles and the forge's seeded generator are used, never the
// C library's transcendental functions, so the bytes are the same on every
// machine.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/rng.h"
#include "song/song.h"

namespace forge::song {
namespace {

constexpr double kPi = 3.14159265358979323846;

// sin(2 pi x), by reduction to a quarter turn and a Taylor polynomial.
double sineTurns(double x) {
    x -= double(static_cast<long long>(x));
    if (x < 0) x += 1.0;
    // sin(2 pi x) for x in [0, 1): fold onto [-1/4, 1/4].
    double sign = 1.0;
    if (x >= 0.5) {
        x -= 0.5;
        sign = -1.0;
    }
    if (x > 0.25) x = 0.5 - x;
    const double a = 2 * kPi * x, a2 = a * a;
    double term = a, sum = a;
    for (int n = 1; n <= 9; ++n) {
        term *= -a2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sign * sum;
}

// e^x for x <= 0 (envelopes), by halving into the series' good range and squaring back.
double expo(double x) {
    int halvings = 0;
    while (x < -0.5) {
        x *= 0.5;
        ++halvings;
    }
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term *= x / n;
        sum += term;
    }
    while (halvings-- > 0) sum *= sum;
    return sum;
}

// The phase, in turns, of the k-th partial of a tone of `cycles` cycles per
// `loop` samples at sample i: exact for i and i + loop.
double loopPhase(std::int64_t k, std::int64_t cycles, std::int64_t i, std::int64_t loop) {
    return double((k * cycles * i) % loop) / double(loop);
}

std::uint8_t toUnsigned(double v) {
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    const int s = std::clamp(static_cast<int>(r), -127, 127);
    return std::uint8_t(128 + s);
}

// Scales `signal` over [from, to) so that its largest magnitude there is `peak`.
void normalize(std::vector<double>& signal, std::size_t from, std::size_t to, double peak) {
    double m = 0;
    for (std::size_t i = from; i < to; ++i) m = std::max(m, signal[i] < 0 ? -signal[i] : signal[i]);
    if (m <= 0) return;
    for (std::size_t i = from; i < to; ++i) signal[i] *= peak / m;
}

// The tone closest to `hz` that fits a whole number of cycles into `loop`
// samples played at the note-60 rate.
std::int64_t cyclesFor(double hz, std::int64_t loop) {
    return static_cast<std::int64_t>(hz * double(loop) / kNoteRateHz + 0.5);
}

// Pad: five saws detuned by a few cents against each other, partials rolled
// off above the fifth for warmth and each swaying slowly in level over the
// loop, so the sound breathes. The loop is 4 s at C-2 and holds 1055 cycles
// of middle C (261.6 Hz plays within 4 cents).
constexpr std::int64_t kPadLoop = 32768;

Sample makePad() {
    const std::int64_t base = cyclesFor(261.626, kPadLoop);
    const std::int64_t detune[] = {-6, -2, 0, 3, 7};
    const std::size_t start = kPadSwellBytes, end = start + kPadLoop, length = end + 16;
    Rng rng(0x5041445341ull);
    struct Partial {
        std::int64_t k, cycles;
        double amplitude, phase, swayPhase;
    };
    std::vector<Partial> partials;
    for (std::int64_t d : detune) {
        const std::int64_t cycles = base + d;
        for (std::int64_t k = 1; 2 * k * cycles < kPadLoop; ++k) {
            const double rolloff = 1.0 / (1.0 + (double(k) / 5.0) * (double(k) / 5.0));
            partials.push_back({k, cycles, rolloff / double(k), rng.unit(), rng.unit()});
        }
    }
    std::vector<double> signal(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double sway = double(std::int64_t(i) % kPadLoop) / double(kPadLoop);
        double v = 0;
        for (const Partial& p : partials) {
            const double level = 1.0 + 0.3 * sineTurns(sway + p.swayPhase);
            v += p.amplitude * level * sineTurns(loopPhase(p.k, p.cycles, std::int64_t(i), kPadLoop) + p.phase);
        }
        signal[i] = v;
    }
    // A gentle saturation rounds the ensemble's rare tall peaks, so the pad
    // sounds fuller for the same peak level.
    normalize(signal, 0, length, 1.0);
    for (double& v : signal) v = 1.5 * v - 0.5 * v * v * v;
    normalize(signal, 0, length, 122.0);
    // The swell: from silence to full over the part before the loop, eased at both ends.
    for (std::size_t i = 0; i < start; ++i) {
        const double s = sineTurns(double(i) / double(start) / 4.0);
        signal[i] *= s * s;
    }
    Sample out;
    out.name = "warm pad";
    out.data.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double dither = i < start ? rng.unit() - rng.unit() : 0.0;
        out.data[i] = toUnsigned(signal[i] + dither);
    }
    out.loopStart = std::uint32_t(start);
    out.loopEnd = std::uint32_t(end);
    return out;
}

// Bass: a saw with a hollow, square-like lean (odd partials louder), through
// a low-pass whose cutoff falls from bright to dark over the first second,
// the pluck, and then sways a little over the loop. 264 cycles of C-2
// (65.4 Hz) in a loop of 32768.
constexpr std::int64_t kBassLoop = 32768;
constexpr std::size_t kBassAttack = 8192;

Sample makeBass() {
    const std::int64_t cycles = cyclesFor(65.406, kBassLoop);
    const std::size_t start = kBassAttack, end = start + kBassLoop, length = end + 16;
    const double tau = 1100.0, tail = expo(-double(kBassAttack) / tau);
    std::vector<double> signal(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double g = i < start ? (expo(-double(i) / tau) - tail) / (1.0 - tail) : 0.0;
        const double sway = sineTurns(double(std::int64_t(i) % kBassLoop) / double(kBassLoop));
        const double cutoff = 5.0 + 30.0 * g + 0.8 * sway;
        const double amplitude = 0.72 + 0.28 * g;
        double v = 0;
        for (std::int64_t k = 1; 2 * k * cycles < kBassLoop; ++k) {
            const double r = double(k) / cutoff, r2 = r * r;
            const double lowpass = 1.0 / (1.0 + r2 * r2);
            const double lean = (k % 2 == 1) ? 1.0 : 0.55;
            v += lean * lowpass / double(k) * sineTurns(loopPhase(k, cycles, std::int64_t(i), kBassLoop));
        }
        signal[i] = amplitude * v;
    }
    normalize(signal, 0, length, 124.0);
    Sample out;
    out.name = "round bass";
    out.data.resize(length);
    for (std::size_t i = 0; i < length; ++i) out.data[i] = toUnsigned(signal[i]);
    out.loopStart = std::uint32_t(start);
    out.loopEnd = std::uint32_t(end);
    return out;
}

// Drum kit: one sample played once, each hit in its own stretch followed by
// silence up to the next, made for the rate of the note it is meant to be
// played at and brought to its own peak level (the score sets the balance).

// A kick: a sine falling from about 160 Hz to 48 Hz with a short click.
void addKick(std::vector<double>& out, std::size_t at, double rate, double level, Rng& rng) {
    const std::size_t n = std::size_t(kKick.seconds * rate);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double hz = 48.0 + 115.0 * expo(-t / 0.035);
        phase += hz / rate;
        const double body = expo(-t / 0.16) * sineTurns(phase);
        const double click = expo(-t / 0.004) * (rng.unit() - 0.5) * 0.5;
        const double fade = i + 64 > n ? double(n - i) / 64.0 : 1.0;
        out[at + i] += level * fade * (body + click);
    }
}

// Noise through a state-variable filter; `shape(t, gain, hz)` gives the gain
// and the filter's centre at time t.
template <typename Shape>
void addFilteredNoise(std::vector<double>& out, std::size_t at, std::size_t n, double rate, double damping,
                      bool highpass, Rng& rng, Shape shape) {
    double low = 0, band = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        double gain = 0, hz = 0;
        shape(t, gain, hz);
        const double f = 2.0 * sineTurns(std::min(hz / rate, 0.2) / 2.0);
        const double x = rng.unit() * 2.0 - 1.0;
        low += f * band;
        const double high = x - low - damping * band;
        band += f * high;
        const double fade = i + 64 > n ? double(n - i) / 64.0 : 1.0;
        out[at + i] += gain * fade * (highpass ? high : band);
    }
}

std::size_t hitStart(DrumHit h) { return std::size_t(h.offset) * 256; }
std::size_t hitLength(DrumHit h) { return std::size_t(h.seconds * noteRateHz(h.note)); }

Sample makeDrums() {
    std::vector<double> kit(kDrumBytes, 0.0);
    Rng rng(0x4452554D53ull);
    // Brings a hit to `peak`, first driving it `drive` times into a soft
    // clipper: a kick or snare driven a little hits harder at the same peak.
    auto level = [&kit](DrumHit h, double peak, double drive = 0.0) {
        const std::size_t from = hitStart(h), to = from + hitLength(h);
        if (drive > 0) {
            normalize(kit, from, to, drive);
            for (std::size_t i = from; i < to; ++i) {
                const double x = std::clamp(kit[i], -1.0, 1.0);
                kit[i] = 1.5 * x - 0.5 * x * x * x;
            }
        }
        normalize(kit, from, to, peak);
    };

    addKick(kit, hitStart(kKick), noteRateHz(kKick.note), 1.0, rng);

    {  // Snare: two body tones and a bright rattle of noise.
        const double rate = noteRateHz(kSnare.note);
        const std::size_t n = hitLength(kSnare), base = hitStart(kSnare);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            const double body = expo(-t / 0.05) * (0.6 * sineTurns(185.0 * t) + 0.35 * sineTurns(330.0 * t));
            kit[base + i] += 0.75 * body * (i + 64 > n ? double(n - i) / 64.0 : 1.0);
        }
        addFilteredNoise(kit, base, n, rate, 0.9, false, rng, [](double t, double& g, double& hz) {
            g = 0.9 * expo(-t / 0.085);
            hz = 3800.0;
        });
    }

    {  // Tom: a rounder, slower falling sine.
        const double rate = noteRateHz(kTom.note);
        const std::size_t n = hitLength(kTom), base = hitStart(kTom);
        double phase = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            phase += (105.0 + 45.0 * expo(-t / 0.06)) / rate;
            const double fade = i + 64 > n ? double(n - i) / 64.0 : 1.0;
            kit[base + i] += fade * expo(-t / 0.17) * (sineTurns(phase) + 0.15 * sineTurns(2.0 * phase));
        }
    }

    // Hats: high-passed noise, open and closed.
    addFilteredNoise(kit, hitStart(kOpenHat), hitLength(kOpenHat), noteRateHz(kOpenHat.note), 0.6, true, rng,
                     [](double t, double& g, double& hz) {
                         g = expo(-t / 0.07);
                         hz = 6000.0;
                     });
    addFilteredNoise(kit, hitStart(kClosedHat), hitLength(kClosedHat), noteRateHz(kClosedHat.note), 0.6, true, rng,
                     [](double t, double& g, double& hz) {
                         g = expo(-t / 0.018);
                         hz = 6500.0;
                     });

    {  // Crash over a kick: a long wash of bright noise with a ringing band.
        const double rate = noteRateHz(kCrash.note);
        const std::size_t n = hitLength(kCrash), base = hitStart(kCrash);
        addFilteredNoise(kit, base, n, rate, 0.5, true, rng, [](double t, double& g, double& hz) {
            g = 0.5 * (expo(-t / 0.35) + 0.5 * expo(-t / 0.05));
            hz = 4200.0;
        });
        addFilteredNoise(kit, base, n, rate, 0.25, false, rng, [](double t, double& g, double& hz) {
            g = 0.25 * expo(-t / 0.3);
            hz = 5200.0;
        });
        addKick(kit, base, rate, 0.8, rng);
    }

    {  // Riser: noise through a band that climbs and swells.
        const double rate = noteRateHz(kRiser.note);
        const std::size_t n = hitLength(kRiser);
        const double seconds = double(n) / rate;
        addFilteredNoise(kit, hitStart(kRiser), n, rate, 0.35, false, rng, [seconds](double t, double& g, double& hz) {
            const double u = t / seconds;
            g = u * u * u;
            hz = 250.0 + 3300.0 * u * u;
        });
    }

    level(kKick, 126, 1.5);
    level(kSnare, 124, 1.4);
    level(kTom, 124, 1.2);
    level(kOpenHat, 110);
    level(kClosedHat, 110);
    level(kCrash, 126);
    level(kRiser, 116);

    Sample out;
    out.name = "drum kit";
    out.data.resize(kDrumBytes);
    for (std::size_t i = 0; i < kDrumBytes; ++i) out.data[i] = toUnsigned(kit[i]);
    return out;
}

}  // namespace

Sample padSample() { return makePad(); }
Sample bassSample() { return makeBass(); }
Sample drumSample() { return makeDrums(); }

}  // namespace forge::song
