// The SSE2 mixing path (every x86-64 CPU has it, and WebAssembly with SIMD
// through Emscripten's SSE2 header, each intrinsic one or a few of its vector
// instructions): 8-bit runs four frames at a time, and the saturation of the
// sums eight values at a time.
#if defined(__SSE2__)

#include <emmintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <cstring>

#include "pc/gf1_mix.h"

namespace pc::gf1mix {
namespace {

// Four frames of 8-bit interpolation: `pairs` holds the bytes s[k], s[k+1] of
// each frame, `position` the four positions. Each 32-bit lane of the weights
// is (f << 16) | (256 - f), so one multiply-add gives s[k](256-f) + s[k+1]f.
inline __m128i interpolate4(const std::uint16_t* pairs, __m128i position) {
    const __m128i f = _mm_and_si128(_mm_srli_epi32(position, 1), _mm_set1_epi32(0xFF));
    const __m128i weights = _mm_or_si128(_mm_slli_epi32(f, 16), _mm_sub_epi32(_mm_set1_epi32(256), f));
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs));
    const __m128i samples = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);  // sign-extended bytes
    return _mm_madd_epi16(samples, weights);
}

// floor(t / 2^shift) in each lane, shift 9..24 (24 minus a volume's exponent)
// and |t| < 2^24. WebAssembly shifts a vector by one count for all lanes, and
// its engines take several instructions for a count that is not a constant
// (a third of the page's mixing time): there the shift is two constant ones
// around a multiply, floor(floor(t / 2^9) * 2^(25 - shift) / 2^16), which is
// exact (nested floors of divisions are one floor; |t / 2^9| < 2^15, so the
// product fits 32 bits).
inline __m128i shiftRight(__m128i t, int shift) {
#if defined(__wasm_simd128__)
    const v128_t scaled = wasm_i32x4_mul(wasm_i32x4_shr(t, 9), wasm_i32x4_splat(1 << (25 - shift)));
    return wasm_i32x4_shr(scaled, 16);
#else
    return _mm_sra_epi32(t, _mm_cvtsi32_si128(shift));
#endif
}

// The gain of four side volumes (already attenuated and at least 0) that share
// one exponent: y * (256 + m) fits 32 bits, then one arithmetic shift.
inline __m128i scale4(__m128i y, __m128i multiplier, int shift) {
    // y is within 16 bits, so its lane's low half times the multiplier is the product.
    return shiftRight(_mm_madd_epi16(y, multiplier), shift);
}

inline void add4(std::int32_t* acc, __m128i v) {
    __m128i* p = reinterpret_cast<__m128i*>(acc);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), v));
}

// Side volumes of four frames of a ramp: max(V + j * step - attenuation, 0).
inline __m128i sideVolumes4(__m128i volumes, int attenuation) {
    const __m128i v = _mm_sub_epi32(volumes, _mm_set1_epi32(attenuation));
    return _mm_andnot_si128(_mm_cmplt_epi32(v, _mm_setzero_si128()), v);
}

// Adds four frames of one side whose volumes move with the ramp. Within a run
// the volume is monotonic, so the first and last lane bound the exponents.
inline void addRamped4(std::int32_t* acc, __m128i y, __m128i volumes) {
    const int first = _mm_cvtsi128_si32(volumes);
    const int last = _mm_cvtsi128_si32(_mm_shuffle_epi32(volumes, 0xFF));
    if ((first >> 8) == (last >> 8)) {
        const __m128i multiplier = _mm_add_epi32(_mm_and_si128(volumes, _mm_set1_epi32(0xFF)), _mm_set1_epi32(256));
        add4(acc, scale4(y, multiplier, 24 - (first >> 8)));
        return;
    }
    alignas(16) std::int32_t ys[4];
    alignas(16) std::int32_t vs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
    _mm_store_si128(reinterpret_cast<__m128i*>(vs), volumes);
    for (int j = 0; j < 4; ++j) acc[j] += applyGain(ys[j], kGain[vs[j]]);
}

struct SideGain {
    __m128i multiplier;
    int shift;
};

inline SideGain gainOf(int volume, int attenuation) {
    const int a = sideVolume(volume, attenuation);
    return SideGain{_mm_set1_epi32(256 + (a & 0xFF)), 24 - (a >> 8)};
}

// A multiple of 4 frames of the run; moves the run's position, volume and
// next due frame past them and returns how many it did.
template <bool Moving, bool Ramping>
unsigned mixRun8(PlainRun& run) {
    const unsigned count = run.frames & ~3u;
    if (count == 0) return 0;
    // The two neighbours of each frame, one 16-bit load each (the DRAM carries
    // a copy of byte 0 after its end for k + 1 at the top).
    alignas(16) std::uint16_t pairs[kBlockFrames];
    std::uint32_t p = run.position;
#pragma GCC unroll 4
    for (unsigned i = 0; i < count; ++i) {
        std::memcpy(&pairs[i], run.dram + (p >> 9), 2);
        if constexpr (Moving) p += run.increment;
    }
    const auto inc = static_cast<std::int32_t>(run.increment);
    __m128i position = _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(run.position)),
                                     Moving ? _mm_set_epi32(3 * inc, 2 * inc, inc, 0) : _mm_setzero_si128());
    const __m128i positionStep = _mm_set1_epi32(Moving ? 4 * inc : 0);
    std::int32_t* accLeft = run.left;
    std::int32_t* accRight = run.right;
    int volume = run.volume;
    SideGain left = gainOf(volume, run.attenuationLeft);
    SideGain right = gainOf(volume, run.attenuationRight);
    if constexpr (Ramping) {
        const int step = run.volumeStep;
        if (run.period == 1) {
            // A step every frame: lane j of a group plays V + j * step.
            __m128i volumes = _mm_add_epi32(_mm_set1_epi32(volume), _mm_set_epi32(3 * step, 2 * step, step, 0));
            const __m128i volumeStep = _mm_set1_epi32(4 * step);
            for (unsigned g = 0; g < count; g += 4) {
                const __m128i y = interpolate4(&pairs[g], position);
                addRamped4(accLeft + g, y, sideVolumes4(volumes, run.attenuationLeft));
                addRamped4(accRight + g, y, sideVolumes4(volumes, run.attenuationRight));
                position = _mm_add_epi32(position, positionStep);
                volumes = _mm_add_epi32(volumes, volumeStep);
            }
            run.volume = volume + static_cast<int>(count) * step;
            run.firstDue += count;
        } else {
            // At most one step in a group of four: lanes after it play V + step.
            const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
            for (unsigned g = 0; g < count; g += 4) {
                const __m128i y = interpolate4(&pairs[g], position);
                if (run.firstDue >= g + 4) {
                    add4(accLeft + g, scale4(y, left.multiplier, left.shift));
                    add4(accRight + g, scale4(y, right.multiplier, right.shift));
                } else {
                    const __m128i after = _mm_cmpgt_epi32(lanes, _mm_set1_epi32(static_cast<int>(run.firstDue - g)));
                    const __m128i volumes =
                        _mm_add_epi32(_mm_set1_epi32(volume), _mm_and_si128(after, _mm_set1_epi32(step)));
                    addRamped4(accLeft + g, y, sideVolumes4(volumes, run.attenuationLeft));
                    addRamped4(accRight + g, y, sideVolumes4(volumes, run.attenuationRight));
                    volume += step;
                    run.firstDue += run.period;
                    left = gainOf(volume, run.attenuationLeft);
                    right = gainOf(volume, run.attenuationRight);
                }
                position = _mm_add_epi32(position, positionStep);
            }
            run.volume = volume;
        }
    } else {
        for (unsigned g = 0; g < count; g += 4) {
            const __m128i y = interpolate4(&pairs[g], position);
            add4(accLeft + g, scale4(y, left.multiplier, left.shift));
            add4(accRight + g, scale4(y, right.multiplier, right.shift));
            position = _mm_add_epi32(position, positionStep);
        }
    }
    if constexpr (Moving) run.position = p;
    return count;
}

void run8(PlainRun& run) {
    unsigned done = 0;
    if (run.moving) {
        done = run.ramping ? mixRun8<true, true>(run) : mixRun8<true, false>(run);
    } else {
        done = run.ramping ? mixRun8<false, true>(run) : mixRun8<false, false>(run);
    }
    finishRun8(run, done);
}

// Interleaves and saturates four frames at a time: packing the pairs
// (l0 r0 l1 r1), (l2 r2 l3 r3) to 16 bits saturates them in order.
void saturate(const Block& b, std::int16_t* out) {
    const __m128i cl = _mm_set1_epi32(b.constantLeft);
    const __m128i cr = _mm_set1_epi32(b.constantRight);
    unsigned i = 0;
    for (; i + 4 <= b.frames; i += 4) {
        const __m128i l = _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(&b.left[i])), cl);
        const __m128i r = _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(&b.right[i])), cr);
        const __m128i packed = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), packed);
    }
    saturateFrom(b, out, i);
}

bool always() { return true; }

}  // namespace

// 16-bit samples take the scalar loop here: SSE2 has neither gathers nor 32-bit multiplies.
void run16(PlainRun& run) { finishRun16(run, 0); }

const Mixer kSse2Mixer{"sse2", always, run8, run16, saturate};

}  // namespace pc::gf1mix

#endif
