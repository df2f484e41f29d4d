// The web host: the show in a browser page, built with Emscripten.
//
// The page's script (page.js, beside it) owns the canvas, the audio worklet and the
// input; this host hands it every frame, the card's output and the trace, and
// asks it at every step of virtual time how long to wait. Waiting is an
// Asyncify sleep, which returns control to the browser, so the program's busy
// waits stay as they are and the show is the same code as in the other hosts.
#include <emscripten.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/run.h"
#include "host/session.h"
#include "pc/host.h"

namespace {

// The page's side of the host, on the module object as `page`.
// clang-format off
EM_JS(void, pageFrame, (const std::uint8_t* pixels, const std::uint8_t* dac, int mode, double retrace, double seconds), {
    Module["page"].frame(HEAPU8.subarray(pixels, pixels + 64000), HEAPU8.subarray(dac, dac + 768), mode, retrace, seconds);
});
EM_JS(void, pageAudio, (const std::int16_t* samples, int count, double rateHz), {
    Module["page"].audio(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rateHz);
});
EM_JS(void, pageEvent, (const char* seconds, const char* line, int length), {
    Module["page"].event(UTF8ToString(seconds), UTF8ToString(line, length));
});
// Milliseconds to wait before virtual time may go on; negative: go on now.
EM_JS(double, pageWait, (double seconds), {
    return Module["page"].wait(seconds);
});
// Key presses (keys, clicks, taps) since the last call.
EM_JS(int, pageKeys, (), {
    return Module["page"].takeKeys();
});
// clang-format on

class WebHost : public pc::Host {
public:
    void presentFrame(const pc::Frame& frame) override {
        pageFrame(frame.pixels.data(), frame.dac.data(), frame.videoMode, static_cast<double>(frame.retrace),
                  pc::timeToSeconds(frame.time));
    }

    void playAudio(std::span<const std::int16_t> frames, pc::AudioRate rate) override {
        pageAudio(frames.data(), static_cast<int>(frames.size()), rate.hz());
    }

    pc::HostAnswer timePassed(pc::Time now) override {
        const int keys = pageKeys();
        const double ms = pageWait(pc::timeToSeconds(now));
        if (ms >= 0) emscripten_sleep(static_cast<unsigned>(ms + 0.5));
        return {.keysPressed = keys > 0 ? static_cast<unsigned>(keys) : 0u};
    }

    bool tracing() const override { return true; }
    void traceEvent(pc::Time t, std::string_view line) override {
        pageEvent(host::formatSeconds(t).c_str(), line.data(), static_cast<int>(line.size()));
    }
};

}  // namespace

// Plays the whole show once with `commandTail` as the DOS command tail and
// returns the program's exit code. The page calls it again to play again.
extern "C" EMSCRIPTEN_KEEPALIVE int oddball_play(const char* commandTail) {
    WebHost page;
    host::RunSetup setup;
    setup.commandTail = commandTail ? commandTail : "";
    return host::runSession(setup, {}, [&](host::Problems&) { return &page; }).exitCode;
}
