// The song's six instruments, synthesized: a lead, a bass, a drum kit, a
// pluck and two chord pads.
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
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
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

// A phase for partial k of n that spreads their peaks apart (k squared over
// 2n turns), so a bright tone has its loudness at a lower peak; the ear
// hears the same timbre.
double spread(std::int64_t k, std::int64_t n) { return double((k * k) % (2 * n)) / double(2 * n); }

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

// Drives `signal` into a soft clipper: its largest magnitude is brought to
// `gain` and everything above 1 rounded off, so a tone keeps more of its
// loudness at the same peak and gains a little edge.
void drive(std::vector<double>& signal, double gain) {
    normalize(signal, 0, signal.size(), gain);
    for (double& v : signal) {
        const double x = std::clamp(v, -1.5, 1.5) / 1.5;
        v = 1.5 * x - 0.5 * x * x * x;
    }
}

// The tone closest to `hz` that fits a whole number of cycles into `loop`
// samples played at the note-60 rate.
std::int64_t cyclesFor(double hz, std::int64_t loop) {
    return static_cast<std::int64_t>(hz * double(loop) / kNoteRateHz + 0.5);
}

// Pads: every tone of a chord as five saws detuned by a few cents against
// each other, of eight partials rolled off steeply above the second, so the
// chord sits warm below the tune instead of filling 400-700 Hz, each
// swaying slowly in level over the loop, so the sound breathes. The loop is
// 2 s at middle C; `toneCycles` gives each tone's whole number of cycles in
// it (middle C: 527, so 261.6 Hz plays within 3 cents).
constexpr std::int64_t kPadLoop = 16384;
constexpr std::int64_t kPadPartials = 8;
constexpr double kPadCorner = 2.2;

Sample makePad(const char* name, std::span<const std::int64_t> toneCycles, std::uint64_t seed) {
    const std::int64_t detune[] = {-3, -1, 0, 2, 4};
    const std::size_t start = kPadSwellBytes, end = start + kPadLoop, length = end + 16;
    Rng rng(seed);
    struct Partial {
        std::int64_t k, cycles;
        double amplitude, phase, swayPhase;
    };
    std::vector<Partial> partials;
    for (std::int64_t base : toneCycles)
        for (std::int64_t d : detune) {
            const std::int64_t cycles = base + d;
            for (std::int64_t k = 1; k <= kPadPartials && 2 * k * cycles < kPadLoop; ++k) {
                const double r = double(k) / kPadCorner, rolloff = 1.0 / (1.0 + r * r * r);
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
    normalize(signal, 0, length, 122.0);
    // The swell: from silence to full over the part before the loop, eased at both ends.
    for (std::size_t i = 0; i < start; ++i) {
        const double s = sineTurns(double(i) / double(start) / 4.0);
        signal[i] *= s * s;
    }
    Sample out;
    out.name = name;
    out.data.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double dither = i < start ? rng.unit() - rng.unit() : 0.0;
        out.data[i] = toUnsigned(signal[i] + dither);
    }
    out.loopStart = std::uint32_t(start);
    out.loopEnd = std::uint32_t(end);
    return out;
}

// A tone's partial k as the amplitudes of sin(2 pi k x) and cos(2 pi k x).
struct Partial {
    double sine = 0, cosine = 0;
};

// One cycle of the tone `partials` (partial k at index k - 1) driven into
// the soft clipper at `gain`, as its partials again, as many as it had: the
// clipper's edge without the partials it would add above the tone's band.
std::vector<Partial> drivenPartials(const std::vector<Partial>& partials, double gain) {
    constexpr std::int64_t kPoints = 4096;
    const std::int64_t count = std::int64_t(partials.size());
    std::vector<double> cycle(kPoints, 0.0);
    for (std::int64_t j = 0; j < kPoints; ++j)
        for (std::int64_t k = 1; k <= count; ++k) {
            const double x = double((k * j) % kPoints) / double(kPoints);
            cycle[j] += partials[k - 1].sine * sineTurns(x) + partials[k - 1].cosine * sineTurns(x + 0.25);
        }
    drive(cycle, gain);
    std::vector<Partial> out(partials.size());
    for (std::int64_t k = 1; k <= count; ++k)
        for (std::int64_t j = 0; j < kPoints; ++j) {
            const double x = double((k * j) % kPoints) / double(kPoints);
            out[k - 1].sine += 2.0 / double(kPoints) * cycle[j] * sineTurns(x);
            out[k - 1].cosine += 2.0 / double(kPoints) * cycle[j] * sineTurns(x + 0.25);
        }
    return out;
}

// Lead: a saw and a pulse of a third of a cycle blended, band-limited to
// nine partials rolled off from the fifth, and driven into a soft clipper,
// which gives it an edge and keeps its loudness at a lower peak; beside it a
// second saw, a cycle sharper over the loop, turns slowly against it (a beat
// every loop, about a second at the tune's pitch). Over the attack the upper
// partials start higher and settle, so each struck note has a bite. At the
// tune's highest note (G5) the ninth partial is at 7 kHz, far below the
// card's half rate, so nothing folds back and the lead does not fizz.
// 527 cycles of middle C in a loop of 16384.
constexpr std::int64_t kLeadLoop = 16384;
constexpr std::int64_t kLeadPartials = 9;
constexpr double kLeadCorner = 5.0;
constexpr std::size_t kLeadRise = 24;

Sample makeLead() {
    const std::int64_t cycles = cyclesFor(261.626, kLeadLoop);
    const std::size_t start = kLeadAttackBytes, end = start + kLeadLoop, length = end + 16;
    const std::int64_t count = kLeadPartials;
    constexpr double kDuty = 1.0 / 3.0;
    std::vector<Partial> tone(static_cast<std::size_t>(count));
    for (std::int64_t k = 1; k <= count; ++k) {
        const double saw = 0.62 / double(k);
        const double pulse = 0.55 * sineTurns(double(k) * kDuty / 2.0) / double(k);  // as a cosine
        const double r = double(k) / kLeadCorner, lift = 1.0 / (1.0 + r * r * r * r);
        // Each partial turned by spread(): sin(a + s) = sin a cos s + cos a sin s.
        const double s = spread(k, count), cosS = sineTurns(s + 0.25), sinS = sineTurns(s);
        tone[k - 1].sine = lift * (saw * cosS - pulse * sinS);
        tone[k - 1].cosine = lift * (saw * sinS + pulse * cosS);
    }
    tone = drivenPartials(tone, 1.6);
    std::vector<double> signal(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double attack = i < start ? expo(-double(i) / 520.0) : 0.0;
        double v = 0;
        for (std::int64_t k = 1; k <= count; ++k) {
            const double bite = 1.0 + 0.8 * attack * double(k) / 9.0;
            const double phase = loopPhase(k, cycles, std::int64_t(i), kLeadLoop);
            v += bite * (tone[k - 1].sine * sineTurns(phase) + tone[k - 1].cosine * sineTurns(phase + 0.25));
            v += bite * 0.25 / double(k) *
                 sineTurns(loopPhase(k, cycles + 1, std::int64_t(i), kLeadLoop) + spread(k, count) + 0.37);
        }
        signal[i] = v;
    }
    normalize(signal, 0, length, 124.0);
    // Its first 3 ms rise from silence: the card's idle voices rest on the
    // first byte of its memory, which is this sample's, and a note starts
    // without a click.
    for (std::size_t i = 0; i < kLeadRise; ++i) signal[i] *= double(i) / double(kLeadRise);
    Sample out;
    out.name = "bright lead";
    out.data.resize(length);
    for (std::size_t i = 0; i < length; ++i) out.data[i] = toUnsigned(signal[i]);
    out.loopStart = std::uint32_t(start);
    out.loopEnd = std::uint32_t(end);
    return out;
}

// Bass: a saw with a hollow, square-like lean (odd partials louder), in two
// shades, bright and mellow, each driven a little into the soft clipper; the
// pluck fades from the bright one to the mellow one over the attack, and the
// loop sways a little towards the bright one and back. Its fundamental leads
// and both shades roll off early (from the fourth and the ninth partial), so
// its low notes are heard as notes, with weight and without a boxy middle.
// C-2 (65.4 Hz) plays at code 60; the song's notes run from D-2 to C-3.
// 132 cycles in a loop of 16384.
constexpr std::int64_t kBassLoop = 16384;
constexpr std::size_t kBassAttack = 6144;

Sample makeBass() {
    const std::int64_t cycles = cyclesFor(65.406, kBassLoop);
    const std::size_t start = kBassAttack, end = start + kBassLoop, length = end + 16;
    const std::int64_t count = (kBassLoop - 1) / (2 * cycles);
    auto shade = [count](double cutoff) {
        std::vector<Partial> tone(static_cast<std::size_t>(count));
        for (std::int64_t k = 1; k <= count; ++k) {
            const double r = double(k) / cutoff, r2 = r * r;
            const double lowpass = 1.0 / (1.0 + r2 * r2);
            const double lean = (k % 2 == 1) ? 1.0 : 0.7;
            const double body = k == 1 ? 1.6 : 1.0;
            const double a = body * lean * lowpass / double(k), s = spread(k, 24);
            tone[k - 1] = {a * sineTurns(s + 0.25), a * sineTurns(s)};
        }
        return drivenPartials(tone, 1.2);
    };
    const std::vector<Partial> mellow = shade(3.5), bright = shade(9.0);
    const double tau = 900.0, tail = expo(-double(kBassAttack) / tau);
    std::vector<double> signal(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double g = i < start ? (expo(-double(i) / tau) - tail) / (1.0 - tail) : 0.0;
        const double sway = sineTurns(double(std::int64_t(i) % kBassLoop) / double(kBassLoop));
        const double mix = g + (1.0 - g) * 0.04 * (1.0 + sway);
        double v = 0;
        for (std::int64_t k = 1; k <= count; ++k) {
            const double phase = loopPhase(k, cycles, std::int64_t(i), kBassLoop);
            const Partial& m = mellow[k - 1];
            const Partial& b = bright[k - 1];
            v += (1.0 - mix) * (m.sine * sineTurns(phase) + m.cosine * sineTurns(phase + 0.25));
            v += mix * (b.sine * sineTurns(phase) + b.cosine * sineTurns(phase + 0.25));
        }
        signal[i] = (0.85 + 0.15 * g) * v;
    }
    normalize(signal, 0, length, 124.0);
    Sample out;
    out.name = "pluck bass";
    out.data.resize(length);
    for (std::size_t i = 0; i < length; ++i) out.data[i] = toUnsigned(signal[i]);
    out.loopStart = std::uint32_t(start);
    out.loopEnd = std::uint32_t(end);
    return out;
}

// Pluck: a struck string of eight harmonic partials falling away as the
// square of their number, each dying away, the higher the sooner; played
// once. Middle C at code 60; at the broken chords' pitch it rings about half
// a second, and its top partial stays below 6 kHz even where it twinkles.
constexpr std::size_t kPluckBytes = 8192;
constexpr int kPluckPartials = 8;

Sample makePluck() {
    const double hz = 261.626;
    std::vector<double> signal(kPluckBytes);
    for (std::size_t i = 0; i < kPluckBytes; ++i) {
        const double t = double(i) / kNoteRateHz;
        double v = 0;
        for (int k = 1; k <= kPluckPartials; ++k) {
            const double decay = expo(-t * (3.0 + 1.6 * double(k - 1)));
            const double level = 1.0 / (double(k) * double(k));
            v += level * decay * sineTurns(double(k) * hz * t + 0.1 * double(k));
        }
        const double fade = i + 256 > kPluckBytes ? double(kPluckBytes - i) / 256.0 : 1.0;
        signal[i] = v * fade * (1.0 - expo(-t / 0.0015));
    }
    normalize(signal, 0, kPluckBytes, 124.0);
    Sample out;
    out.name = "glass pluck";
    out.data.resize(kPluckBytes);
    for (std::size_t i = 0; i < kPluckBytes; ++i) out.data[i] = toUnsigned(signal[i]);
    return out;
}

// Drum kit: one sample played once, each hit in its own stretch followed by
// silence up to the next, made for the rate of the note it is meant to be
// played at and brought to its own peak level (the score sets the balance).

// A kick: a sine falling from about 170 Hz to 54 Hz, a body that rings for
// a tenth of a second down there, with a soft beater's click.
void addKick(std::vector<double>& out, std::size_t at, double rate, double level, Rng& rng) {
    const std::size_t n = std::size_t(kKick.seconds * rate);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double hz = 54.0 + 120.0 * expo(-t / 0.03);
        phase += hz / rate;
        const double body = expo(-t / 0.12) * sineTurns(phase);
        const double click = expo(-t / 0.002) * (rng.unit() - 0.5) * 0.3;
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

// A one-pole low-pass at `hz` over [at, at + n), run twice (12 dB an octave).
void lowpass(std::vector<double>& out, std::size_t at, std::size_t n, double rate, double hz) {
    const double a = 1.0 - expo(-2.0 * kPi * hz / rate);
    for (int pass = 0; pass < 2; ++pass) {
        double y = 0;
        for (std::size_t i = at; i < at + n; ++i) y = out[i] = y + a * (out[i] - y);
    }
}

std::size_t hitStart(DrumHit h) { return std::size_t(h.offset) * 256; }
std::size_t hitLength(DrumHit h) { return std::size_t(h.seconds * noteRateHz(h.note)); }

Sample makeDrums() {
    std::vector<double> kit(kDrumBytes, 0.0);
    Rng rng(0x4452554D53ull);
    const DrumHit inOrder[] = {kKick, kSnare, kTom, kOpenHat, kRiser, kCrash, kClosedHat};
    for (std::size_t i = 0; i < std::size(inOrder); ++i) {
        const std::size_t next = i + 1 < std::size(inOrder) ? hitStart(inOrder[i + 1]) : kDrumBytes;
        if (hitStart(inOrder[i]) + hitLength(inOrder[i]) > next)
            throw std::runtime_error("drum kit: hit " + std::to_string(i) + " runs into the next");
    }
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

    {  // Snare: two body tones, a crack of wide noise and a rattle of brighter
       // noise, low-passed so little is left above 8 kHz to ring or fold back.
        const double rate = noteRateHz(kSnare.note);
        const std::size_t n = hitLength(kSnare), base = hitStart(kSnare);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            const double body = expo(-t / 0.04) * (0.6 * sineTurns(195.0 * t) + 0.35 * sineTurns(340.0 * t));
            kit[base + i] += 0.6 * body * (i + 64 > n ? double(n - i) / 64.0 : 1.0);
        }
        addFilteredNoise(kit, base, n, rate, 1.0, false, rng, [](double t, double& g, double& hz) {
            g = 0.8 * expo(-t / 0.06);
            hz = 2200.0;
        });
        addFilteredNoise(kit, base, n, rate, 0.9, false, rng, [](double t, double& g, double& hz) {
            g = 0.25 * expo(-t / 0.04);
            hz = 4500.0;
        });
        lowpass(kit, base, n, rate, 5000.0);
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

    // Hats: high-passed noise, open and closed, short (the closed one dies
    // away in 10 ms) and kept soft by the score.
    addFilteredNoise(kit, hitStart(kOpenHat), hitLength(kOpenHat), noteRateHz(kOpenHat.note), 0.6, true, rng,
                     [](double t, double& g, double& hz) {
                         g = expo(-t / 0.05);
                         hz = 7000.0;
                     });
    addFilteredNoise(kit, hitStart(kClosedHat), hitLength(kClosedHat), noteRateHz(kClosedHat.note), 0.6, true, rng,
                     [](double t, double& g, double& hz) {
                         g = expo(-t / 0.01);
                         hz = 7500.0;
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

    level(kKick, 126, 2.0);
    level(kSnare, 124, 2.0);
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

std::vector<Sample> instrumentSamples() {
    std::vector<Sample> s(kInstruments);
    s[kLeadInstrument] = makeLead();
    s[kBassInstrument] = makeBass();
    s[kKitInstrument] = makeDrums();
    s[kPluckInstrument] = makePluck();
    // Middle C (527 cycles of the loop), and its minor and major third and
    // fifth as whole cycles within a cent of equal temperament.
    const std::int64_t minor[] = {527, 627, 790}, major[] = {527, 664, 790};
    s[kMinorPadInstrument] = makePad("minor pad", minor, 0x5041444D49ull);
    s[kMajorPadInstrument] = makePad("major pad", major, 0x5041444D41ull);
    return s;
}

}  // namespace forge::song
