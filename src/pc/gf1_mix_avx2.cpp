// The AVX2 mixing path, for the CPUs that have it: 8- and 16-bit runs eight
// frames at a time, every lane with its own gain, and the saturation of the sums
// sixteen values at a time. Compiled for AVX2 function by function, so
// nothing of it runs unless the CPU reports AVX2.
#if defined(__x86_64__)

#include <immintrin.h>

#include "pc/gf1_mix.h"

#define ODDBALL_AVX2 __attribute__((target("avx2")))

namespace pc::gf1mix {
namespace {

// Eight frames step at most 7 increments past the first, so with an increment
// up to 1024 (two bytes a frame) the bytes they read lie in 16 bytes from the
// lowest: one load and a byte shuffle replace eight scattered loads.
constexpr std::uint32_t kWindowIncrement = 1024;

// s[k], s[k+1] of each lane as the two 16-bit halves of the lane, sign-extended,
// from 16 bytes of DRAM that start at `low` (every k in low..low+14).
ODDBALL_AVX2 inline __m256i pairsFromWindow(const std::uint8_t* dram, std::uint32_t low, __m256i k) {
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dram + low));
    const __m256i r = _mm256_sub_epi32(k, _mm256_set1_epi32(static_cast<int>(low)));
    // Shuffle indices r | (r + 1) << 8 in each lane's low 16 bits, packed to 16 bytes in lane order.
    const __m256i control = _mm256_add_epi32(_mm256_or_si256(r, _mm256_slli_epi32(r, 8)), _mm256_set1_epi32(0x0100));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(control, control), 0x08);
    const __m128i bytes = _mm_shuffle_epi8(window, _mm256_castsi256_si128(packed));
    return _mm256_cvtepi8_epi16(bytes);
}

// The same for any increment: one 32-bit gather at each k.
ODDBALL_AVX2 inline __m256i pairsGathered(const std::uint8_t* dram, __m256i k) {
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(dram), k, 1);
    // Bytes 0 and 1 of each lane into the high halves of its 16-bit words, then shifted down with their sign.
    const __m256i place = _mm256_setr_epi8(-1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13,  //
                                           -1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13);
    return _mm256_srai_epi16(_mm256_shuffle_epi8(words, place), 8);
}

// y = s[k](256 - f) + s[k+1]f in each lane.
ODDBALL_AVX2 inline __m256i interpolate8Lanes(__m256i pairs, __m256i position) {
    const __m256i f = _mm256_and_si256(_mm256_srli_epi32(position, 1), _mm256_set1_epi32(0xFF));
    const __m256i weights = _mm256_or_si256(_mm256_slli_epi32(f, 16), _mm256_sub_epi32(_mm256_set1_epi32(256), f));
    return _mm256_madd_epi16(pairs, weights);
}

// 16-bit samples: sample A lies at byte (A & C0000h) | (A & 1FFFFh) << 1, so
// A and A + 1 are gathered apart (they need not be neighbours in DRAM), then
// y = floor(s[k](256 - f) / 256) + floor(s[k+1]f / 256), within 16 bits.
ODDBALL_AVX2 inline __m256i byteOfSample16(__m256i a) {
    return _mm256_or_si256(_mm256_and_si256(a, _mm256_set1_epi32(0xC0000)),
                           _mm256_slli_epi32(_mm256_and_si256(a, _mm256_set1_epi32(0x1FFFF)), 1));
}

ODDBALL_AVX2 inline __m256i gather16(const std::uint8_t* dram, __m256i at) {
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(dram), at, 1);
    return _mm256_srai_epi32(_mm256_slli_epi32(words, 16), 16);  // the low 16 bits, signed
}

ODDBALL_AVX2 inline __m256i interpolate16Lanes(const std::uint8_t* dram, __m256i k, __m256i position) {
    // The byte mapping drops address bits 20 and up, so k + 1 needs no wrap of its own.
    const __m256i next = _mm256_add_epi32(k, _mm256_set1_epi32(1));
    const __m256i s0 = gather16(dram, byteOfSample16(k));
    const __m256i s1 = gather16(dram, byteOfSample16(next));
    const __m256i f = _mm256_and_si256(_mm256_srli_epi32(position, 1), _mm256_set1_epi32(0xFF));
    const __m256i a = _mm256_srai_epi32(_mm256_mullo_epi32(s0, _mm256_sub_epi32(_mm256_set1_epi32(256), f)), 8);
    const __m256i b = _mm256_srai_epi32(_mm256_mullo_epi32(s1, f), 8);
    return _mm256_add_epi32(a, b);
}

// A side's gain per lane: multiplier 256 + m and shift 24 - e of its
// attenuated volume max(V - attenuation, 0).
struct LaneGain {
    __m256i multiplier;
    __m256i shift;
};

ODDBALL_AVX2 inline LaneGain laneGain(__m256i volumes, int attenuation) {
    __m256i a = _mm256_max_epi32(_mm256_sub_epi32(volumes, _mm256_set1_epi32(attenuation)), _mm256_setzero_si256());
    return LaneGain{_mm256_add_epi32(_mm256_and_si256(a, _mm256_set1_epi32(0xFF)), _mm256_set1_epi32(256)),
                    _mm256_sub_epi32(_mm256_set1_epi32(24), _mm256_srli_epi32(a, 8))};
}

// acc[0..7] += floor(y * (256 + m) / 2^(24 - e)); y is within 16 bits, so its
// lane's low half times the multiplier is the whole product.
ODDBALL_AVX2 inline void addScaled(std::int32_t* acc, __m256i y, const LaneGain& g) {
    __m256i* p = reinterpret_cast<__m256i*>(acc);
    const __m256i v = _mm256_srav_epi32(_mm256_madd_epi16(y, g.multiplier), g.shift);
    _mm256_storeu_si256(p, _mm256_add_epi32(_mm256_loadu_si256(p), v));
}

// A multiple of 8 frames of the run; moves the run's position, volume and
// next due frame past them and returns how many it did.
template <bool SixteenBit, bool Ramping, bool Window>
ODDBALL_AVX2 unsigned mixRun(PlainRun& run) {
    // Everything the loop reads, in locals: the accumulator stores cannot alias them then.
    const std::uint8_t* const dram = run.dram;
    std::int32_t* const accLeft = run.left;
    std::int32_t* const accRight = run.right;
    const int attenuationLeft = run.attenuationLeft;
    const int attenuationRight = run.attenuationRight;
    const unsigned period = run.period;
    unsigned firstDue = run.firstDue;
    const unsigned count = run.frames & ~7u;
    const std::uint32_t inc = run.moving ? run.increment : 0;
    const bool down = static_cast<std::int32_t>(inc) < 0;
    const auto lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i position = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.position)),
                                        _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(inc))));
    const __m256i positionStep = _mm256_set1_epi32(static_cast<int>(8 * inc));
    std::uint32_t first = run.position;  // position of the group's first frame
    int volume = run.volume;
    const int step = run.volumeStep;
    LaneGain left = laneGain(_mm256_set1_epi32(volume), attenuationLeft);
    LaneGain right = laneGain(_mm256_set1_epi32(volume), attenuationRight);
    __m256i volumes = _mm256_add_epi32(_mm256_set1_epi32(volume), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step)));
    const __m256i volumeStep = _mm256_set1_epi32(8 * step);
    bool stale = false;  // the gains are those of a group with a step in it
    for (unsigned g = 0; g < count; g += 8) {
        const __m256i k = _mm256_srli_epi32(position, 9);
        __m256i y;
        if constexpr (SixteenBit) {
            y = interpolate16Lanes(dram, k, position);
        } else if constexpr (Window) {
            y = interpolate8Lanes(pairsFromWindow(dram, (down ? first + 7 * inc : first) >> 9, k), position);
        } else {
            y = interpolate8Lanes(pairsGathered(dram, k), position);
        }
        if constexpr (Ramping) {
            if (period == 1) {
                // A step every frame: lane j plays V + j * step.
                left = laneGain(volumes, attenuationLeft);
                right = laneGain(volumes, attenuationRight);
                volumes = _mm256_add_epi32(volumes, volumeStep);
            } else if (firstDue < g + 8) {
                // At most one step in eight frames: the lanes after it play V + step.
                const __m256i after = _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(static_cast<int>(firstDue - g)));
                const __m256i stepped =
                    _mm256_add_epi32(_mm256_set1_epi32(volume), _mm256_and_si256(after, _mm256_set1_epi32(step)));
                left = laneGain(stepped, attenuationLeft);
                right = laneGain(stepped, attenuationRight);
                volume += step;
                firstDue += period;
                stale = true;
            } else if (stale) {
                left = laneGain(_mm256_set1_epi32(volume), attenuationLeft);
                right = laneGain(_mm256_set1_epi32(volume), attenuationRight);
                stale = false;
            }
        }
        addScaled(accLeft + g, y, left);
        addScaled(accRight + g, y, right);
        position = _mm256_add_epi32(position, positionStep);
        first += 8 * inc;
    }
    if (Ramping && period == 1) {
        volume += static_cast<int>(count) * step;
        firstDue += count;
    }
    run.firstDue = firstDue;
    run.position = first;
    run.volume = volume;
    return count;
}

ODDBALL_AVX2 void run8(PlainRun& run) {
    const std::uint32_t inc = run.moving ? run.increment : 0;
    const std::uint32_t size = static_cast<std::int32_t>(inc) < 0 ? 0u - inc : inc;
    const bool window = size <= kWindowIncrement;
    unsigned done = 0;
    if (run.ramping) {
        done = window ? mixRun<false, true, true>(run) : mixRun<false, true, false>(run);
    } else {
        done = window ? mixRun<false, false, true>(run) : mixRun<false, false, false>(run);
    }
    finishRun8(run, done);
}

ODDBALL_AVX2 void run16(PlainRun& run) {
    const unsigned done = run.ramping ? mixRun<true, true, false>(run) : mixRun<true, false, false>(run);
    finishRun16(run, done);
}

// Interleaves and saturates eight frames at a time: within each 128-bit half
// the pairs (l r) unpack in order and pack to 16 bits with saturation.
ODDBALL_AVX2 void saturate(const Block& b, std::int16_t* out) {
    const __m256i cl = _mm256_set1_epi32(b.constantLeft);
    const __m256i cr = _mm256_set1_epi32(b.constantRight);
    unsigned i = 0;
    for (; i + 8 <= b.frames; i += 8) {
        const __m256i l = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(&b.left[i])), cl);
        const __m256i r = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(&b.right[i])), cr);
        const __m256i packed = _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), packed);
    }
    saturateFrom(b, out, i);
}

bool available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

const Mixer kAvx2Mixer{"avx2", available, run8, run16, saturate};

}  // namespace pc::gf1mix

#endif
