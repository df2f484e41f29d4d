// The page's program without the page: the show on the emulated PC through
// the session's run (the libraries the page links, built the same way), flat
// out into a host that keeps nothing, with the song or silent (the tail N),
// a key pressed at N virtual seconds (default 1,000) as `oddball --headless
// --key-at N` presses it, so the show ends soon after. Built natively (build/bench/page_program) and
// to WebAssembly for node (build-web/bench/page_program.js), so the two can be
// timed side by side and their sound compared:
//
//   page_program [--silent] [--seconds N] [--digest] [--time]
//   node build-web/bench/page_program.js [the same]
//
// --time prints the run's own wall time on stderr, without the process's
// start (node's own start and the WebAssembly's compilation are a tenth of a
// second, a third of a silent run).
//
// --digest prints, for every 100 virtual seconds of the card's line output,
// its frames, rate and a 64-bit FNV-1a digest of its samples, and one line
// for the whole: two builds that print the same lines made the same sound,
// sample for sample.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "host/session/show_run.h"
#include "pc/host.h"
#include "pc/io.h"

namespace {

struct Digest {
    std::uint64_t hash = 14695981039346656037ULL;
    std::uint64_t frames = 0;
    pc::AudioRate rate;

    void add(std::span<const std::int16_t> samples) {
        for (const std::int16_t s : samples) {
            const auto u = static_cast<std::uint16_t>(s);
            hash = (hash ^ (u & 0xFF)) * 1099511628211ULL;
            hash = (hash ^ (u >> 8)) * 1099511628211ULL;
        }
        frames += samples.size() / 2;
    }
    void print(const char* what) const {
        std::printf("%s %" PRIu64 " frames at %u/%u Hz, digest %016" PRIx64 "\n", what, frames, rate.clockHz,
                    rate.divisor, hash);
    }
};

// Keeps nothing, or the digests of the sound, a line per span.
class BenchHost : public pc::Host {
public:
    BenchHost(bool digest, double endSeconds) : digest_(digest), end_(pc::secondsToTime(endSeconds)) {}

    void playAudio(std::span<const std::int16_t> frames, pc::AudioRate rate) override {
        if (!digest_) return;
        span_.rate = rate;
        whole_.rate = rate;
        span_.add(frames);
        whole_.add(frames);
    }
    pc::HostAnswer timePassed(pc::Time now) override {
        if (digest_ && now >= nextSpan_) {
            char what[32];
            std::snprintf(what, sizeof what, "to %.0f s:", pc::timeToSeconds(nextSpan_));
            span_.print(what);
            span_ = Digest{};
            nextSpan_ += kSpan;
        }
        return {.powerOff = now >= end_};
    }
    void finish() const {
        if (digest_) whole_.print("all:");
    }

private:
    static constexpr pc::Time kSpan = 100 * pc::kTimeUnitsPerSecond;
    bool digest_;
    pc::Time end_;
    pc::Time nextSpan_ = kSpan;
    Digest span_;
    Digest whole_;
};

}  // namespace

int main(int argc, char** argv) {
    bool silent = false;
    bool digest = false;
    bool time = false;
    double seconds = 1000;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--silent") {
            silent = true;
        } else if (a == "--digest") {
            digest = true;
        } else if (a == "--time") {
            time = true;
        } else if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: page_program [--silent] [--seconds N] [--digest] [--time]\n");
            return 2;
        }
    }
    host::RunSetup setup;
    setup.commandTail = silent ? " N" : "";
    setup.keyAtSeconds = seconds;
    BenchHost h(digest, seconds + 600);  // a bound, should the show not end
    const auto start = std::chrono::steady_clock::now();
    const host::RunResult r = host::playOnMachine(h, setup);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    h.finish();
    if (time) std::fprintf(stderr, "run: %.3f s\n", took.count());
    return r.exitCode;
}
