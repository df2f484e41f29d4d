// The card's synthesis, shared by the register side (gf1.cpp) and the mixing
// paths: the arithmetic of one frame, a block being rendered, and the table of
// mixing paths (scalar loop, SSE2, AVX2), one of which is picked at run time.
//
// Every path gives the same bits: the vector paths only compute the runs in
// which no address boundary is crossed and no ramp limit is reached, with the
// same integer operations as the scalar loop, and the scalar loop finishes
// whatever they leave.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "pc/gf1_regs.h"

namespace pc::gf1mix {

// Positions are 20.9 fixed point: 20 address bits, 9 fraction bits.
inline constexpr std::uint32_t kPositionMask = (1u << 29) - 1;
inline constexpr std::uint32_t kAddressMask = gf1::kDramBytes - 1;
inline constexpr std::uint32_t kLimitMask = 0x1FFFFFE0;  // start and end keep 4 of the fraction bits
inline constexpr int kVolumeMask = 0xFFF;
// DRAM is followed by a copy of byte 0 (for k + 1 at the top) and by padding
// that whole-vector loads may read but never use.
inline constexpr std::uint32_t kDramPadding = 64;

// Per-side attenuation T[pan] in volume units (256 = 6 dB). Index 15 mutes
// the side; 4096 takes any volume below 0, which is the muted level.
inline constexpr std::array<int, 16> kPanAttenuation = {0,   32,  64,  96,  128, 144, 192,  224,
                                                        256, 336, 400, 480, 608, 736, 1024, 4096};

// The linear gain of a 12-bit volume V = e * 256 + m is (256 + m) * 2^(e - 24):
// a sample y contributes floor(y * (256 + m) / 2^(24 - e)), which is the same
// as floor(y * ((256 + m) << e) / 2^24), so the table holds (256 + m) << e.
constexpr std::array<std::int32_t, 4096> makeGainTable() {
    std::array<std::int32_t, 4096> table{};
    for (int v = 0; v < 4096; ++v) table[v] = (256 + (v & 0xFF)) << (v >> 8);
    return table;
}
inline constexpr std::array<std::int32_t, 4096> kGain = makeGainTable();

// A side whose attenuated volume falls below 0 plays at volume 0: 2^-16, not 0.
inline int sideVolume(int volume, int attenuation) { return std::max(volume - attenuation, 0); }
inline std::int32_t sideGain(int volume, int attenuation) { return kGain[sideVolume(volume, attenuation)]; }

inline std::int32_t applyGain(std::int32_t sample, std::int32_t gain) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(sample) * gain) >> 24);  // arithmetic: floor
}

// The sample at a position, interpolated between the byte at the integer
// address k and the one at k + 1 (always the next higher address) with the
// top 8 of the 9 fraction bits: y = floor(s[k](256-f)/256) + floor(s[k+1]f/256).
inline std::int32_t interpolate8(const std::uint8_t* dram, std::uint32_t position) {
    const std::uint32_t k = position >> 9;
    const std::int32_t f = static_cast<std::int32_t>((position >> 1) & 0xFF);
    const std::int32_t s0 = static_cast<std::int8_t>(dram[k]);
    const std::int32_t s1 = static_cast<std::int8_t>(dram[(k + 1) & kAddressMask]);
    // An 8-bit sample is the high byte of a 16-bit one, so both products are exact.
    return s0 * (256 - f) + s1 * f;
}

// 16-bit samples: the address counts samples; sample A lies at byte
// (A & C0000h) | ((A & 1FFFFh) << 1), low byte first, so a stream stays in
// its 256 KiB bank.
inline std::int32_t sample16(const std::uint8_t* dram, std::uint32_t address) {
    const std::uint32_t at = (address & 0xC0000) | ((address & 0x1FFFF) << 1);
    return static_cast<std::int16_t>(dram[at] | dram[at + 1] << 8);
}

inline std::int32_t interpolate16(const std::uint8_t* dram, std::uint32_t position) {
    const std::uint32_t k = position >> 9;
    const std::int32_t f = static_cast<std::int32_t>((position >> 1) & 0xFF);
    const std::int32_t s0 = sample16(dram, k);
    const std::int32_t s1 = sample16(dram, (k + 1) & kAddressMask);
    return ((s0 * (256 - f)) >> 8) + ((s1 * f) >> 8);
}

template <bool SixteenBit>
inline std::int32_t interpolate(const std::uint8_t* dram, std::uint32_t position) {
    if constexpr (SixteenBit) {
        return interpolate16(dram, position);
    } else {
        return interpolate8(dram, position);
    }
}

inline std::int16_t saturate16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

inline constexpr unsigned kBlockFrames = 1024;  // more than a retrace's worth at any rate

// The block being rendered: per side, what each frame's voices add up to so
// far, plus a constant every frame gets (the voices that neither move nor ramp
// over the whole block, summed once).
struct Block {
    const std::uint8_t* dram = nullptr;
    unsigned frames = 0;
    unsigned frameCounter = 0;  // the chip's 9-bit frame counter at the first frame
    std::int32_t constantLeft = 0;
    std::int32_t constantRight = 0;
    alignas(32) std::array<std::int32_t, kBlockFrames> left{};
    alignas(32) std::array<std::int32_t, kBlockFrames> right{};
};

// A stretch of a voice in which the position only adds its increment
// and the volume only its step on the frames the schedule names: frame
// `firstDue`, then every `period`-th. The path adds it to the accumulators
// and leaves `position`, `volume` and `firstDue` as after the run.
struct PlainRun {
    const std::uint8_t* dram;
    std::int32_t* left;  // accumulators at the run's first frame
    std::int32_t* right;
    unsigned frames;
    bool moving;
    bool ramping;
    std::uint32_t position;
    std::uint32_t increment;  // a decreasing voice's as its two's complement
    int volume;
    int volumeStep;  // negative for a decreasing ramp
    int attenuationLeft;
    int attenuationRight;
    unsigned firstDue;
    unsigned period;
};

// The scalar loop over frames from..frames-1 of a run, the reference for the paths.
template <bool SixteenBit, bool Moving, bool Ramping>
void scalarLoop(PlainRun& run, unsigned from) {
    std::uint32_t position = run.position;
    int volume = run.volume;
    std::int32_t left = sideGain(volume, run.attenuationLeft);
    std::int32_t right = sideGain(volume, run.attenuationRight);
    for (unsigned i = from; i < run.frames; ++i) {
        const std::int32_t y = interpolate<SixteenBit>(run.dram, position);
        run.left[i] += applyGain(y, left);
        run.right[i] += applyGain(y, right);
        if constexpr (Moving) position += run.increment;
        if constexpr (Ramping) {
            if (i == run.firstDue) {
                volume += run.volumeStep;
                left = sideGain(volume, run.attenuationLeft);
                right = sideGain(volume, run.attenuationRight);
                run.firstDue += run.period;
            }
        }
    }
    run.position = position;
    run.volume = volume;
}

// The scalar loop of a run of 8- or 16-bit samples from frame `from` on: what
// the paths leave.
void finishRun8(PlainRun& run, unsigned from);
void finishRun16(PlainRun& run, unsigned from);

// Frames from..frames-1 of `block` saturated into `out`: what the paths leave.
inline void saturateFrom(const Block& b, std::int16_t* out, unsigned from) {
    for (unsigned i = from; i < b.frames; ++i) {
        out[2 * i] = saturate16(b.left[i] + b.constantLeft);
        out[2 * i + 1] = saturate16(b.right[i] + b.constantRight);
    }
}

struct Mixer {
    const char* name;
    bool (*available)();  // whether this CPU runs the path
    void (*run8)(PlainRun&);  // a run of 8-bit samples
    void (*run16)(PlainRun&);  // a run of 16-bit samples
    // out[2i], out[2i + 1] = each side of frame i plus its constant, saturated to 16 bits.
    void (*saturate)(const Block&, std::int16_t* out);
};

extern const Mixer kScalarMixer;
#if defined(__SSE2__)
extern const Mixer kSse2Mixer;
#endif
#if defined(__x86_64__)
extern const Mixer kAvx2Mixer;
#endif

// Every path built for this machine, fastest first, the scalar loop last.
std::span<const Mixer* const> mixers();
// The first path of `mixers()` this CPU runs.
const Mixer& bestMixer();

// Adds `voice` (number `index`) to `block` over its frames under the full
// rules, its plain runs through `mixer`, and moves the voice's registers on.
void renderVoice(Block& block, const Mixer& mixer, Gf1Voice& voice, unsigned index);

}  // namespace pc::gf1mix
