// A headless run of the show through the session with the view watching it:
// at every retrace a test may ask for the view and look at the card itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cardview/viewer.h"
#include "host/app/cli.h"
#include "host/app/session_options.h"
#include "pc/gf1.h"
#include "pc/host.h"
#include "support/time_bound.h"

namespace cardview_test {

// The watcher the run is handed: it passes everything on to the view and
// keeps the card, so a test can read its registers at the same retrace.
struct CardTap final : show::Watcher {
    explicit CardTap(cardview::Viewer& v) : view(v) {}
    cardview::Viewer& view;
    const pc::Gf1* card = nullptr;
    void machineBuilt(const pc::Machine& m, const pc::Gf1* c) override {
        card = c;
        view.machineBuilt(m, c);
    }
    void showBegins(const show::Show& s) override { view.showBegins(s); }
    void showEnds() override {
        card = nullptr;
        view.showEnds();
    }
};

struct WatchedRun {
    std::function<void(const pc::Frame&)> onFrame;
    std::function<void(pc::Time, std::string_view)> onTrace;
};

// Runs the show as `config` says, switched off past `boundSeconds`, with
// `watcher` (when not null) watching it; returns the session's exit code.
inline int runWatched(const host::Config& config, show::Watcher* watcher, double boundSeconds,
                      const WatchedRun& calls) {
    struct Tap final : pc::Host {
        explicit Tap(double seconds, const WatchedRun& c) : bound(seconds), calls(c) {}
        testing_support::TimeBound bound;
        const WatchedRun& calls;
        void presentFrame(const pc::Frame& f) override {
            if (calls.onFrame) calls.onFrame(f);
        }
        pc::HostAnswer timePassed(pc::Time now) override { return {.powerOff = !bound.allows(now)}; }
        bool tracing() const override { return static_cast<bool>(calls.onTrace); }
        void traceEvent(pc::Time t, std::string_view line) override { calls.onTrace(t, line); }
    } tap(boundSeconds, calls);
    host::SessionOptions options = host::sessionOptions(config, {});
    options.run.watcher = watcher;
    const host::Report report = host::runSessionWithOutputs(options, [&](host::Problems&) { return &tap; });
    return tap.bound.reached() ? 1 : report.exitCode;
}

}  // namespace cardview_test
