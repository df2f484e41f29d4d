// The scalar mixing path: the reference every vector path is compared with,
// and what the others use for the frames their vectors leave over. Also the
// table of paths and the choice among them.
#include "pc/gf1_mix.h"

namespace pc::gf1mix {
namespace {

void run8(PlainRun& run) { finishRun8(run, 0); }
void run16(PlainRun& run) { finishRun16(run, 0); }

void saturate(const Block& b, std::int16_t* out) { saturateFrom(b, out, 0); }

bool always() { return true; }

}  // namespace

void finishRun8(PlainRun& run, unsigned from) {
    if (run.moving) {
        run.ramping ? scalarLoop<false, true, true>(run, from) : scalarLoop<false, true, false>(run, from);
    } else {
        run.ramping ? scalarLoop<false, false, true>(run, from) : scalarLoop<false, false, false>(run, from);
    }
}

void finishRun16(PlainRun& run, unsigned from) {
    if (run.moving) {
        run.ramping ? scalarLoop<true, true, true>(run, from) : scalarLoop<true, true, false>(run, from);
    } else {
        run.ramping ? scalarLoop<true, false, true>(run, from) : scalarLoop<true, false, false>(run, from);
    }
}

const Mixer kScalarMixer{"scalar", always, run8, run16, saturate};

std::span<const Mixer* const> mixers() {
#if defined(__x86_64__)
    static const Mixer* const all[] = {&kAvx2Mixer, &kSse2Mixer, &kScalarMixer};
#elif defined(__SSE2__)  // WebAssembly with SIMD
    static const Mixer* const all[] = {&kSse2Mixer, &kScalarMixer};
#else
    static const Mixer* const all[] = {&kScalarMixer};
#endif
    return all;
}

const Mixer& bestMixer() {
    static const Mixer* const best = [] {
        for (const Mixer* m : mixers()) {
            if (m->available()) return m;
        }
        return &kScalarMixer;
    }();
    return *best;
}

}  // namespace pc::gf1mix
