// The plain mixing path: the reference every vector path is compared with,
// and what the others use for the frames their vectors leave over. Also the
// table of paths and the choice among them.
#include "pc/gf1_mix.h"

namespace pc::gf1mix {
namespace {

template <bool Moving, bool Ramping>
void plainRun8(PlainRun& run, unsigned from) {
    std::uint32_t position = run.position;
    int volume = run.volume;
    std::int32_t left = sideGain(volume, run.attenuationLeft);
    std::int32_t right = sideGain(volume, run.attenuationRight);
    for (unsigned i = from; i < run.frames; ++i) {
        const std::int32_t y = interpolate8(run.dram, position);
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

void run8(PlainRun& run) { finishRun8(run, 0); }

void saturate(const Block& b, std::int16_t* out) {
    for (unsigned i = 0; i < b.frames; ++i) {
        out[2 * i] = saturate16(b.left[i] + b.constantLeft);
        out[2 * i + 1] = saturate16(b.right[i] + b.constantRight);
    }
}

bool always() { return true; }

}  // namespace

void finishRun8(PlainRun& run, unsigned from) {
    if (run.moving) {
        run.ramping ? plainRun8<true, true>(run, from) : plainRun8<true, false>(run, from);
    } else {
        run.ramping ? plainRun8<false, true>(run, from) : plainRun8<false, false>(run, from);
    }
}

const Mixer kPlainMixer{"plain", always, run8, saturate};

std::span<const Mixer* const> mixers() {
#if defined(__x86_64__)
    static const Mixer* const all[] = {&kAvx2Mixer, &kSse2Mixer, &kPlainMixer};
#else
    static const Mixer* const all[] = {&kPlainMixer};
#endif
    return all;
}

const Mixer& bestMixer() {
    static const Mixer* const best = [] {
        for (const Mixer* m : mixers()) {
            if (m->available()) return m;
        }
        return &kPlainMixer;
    }();
    return *best;
}

}  // namespace pc::gf1mix
