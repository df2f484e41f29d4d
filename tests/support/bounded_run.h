// A headless run of the whole show, bounded in virtual time (see time_bound.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/app/cli.h"
#include "host/app/session_options.h"
#include "pc/host.h"
#include "support/time_bound.h"

namespace testing_support {

// A headless run as the program makes it (the options' outputs through the
// session), switched off past `boundSeconds` of virtual time. The report then
// has exit code 1 and says so.
inline host::Report runHeadlessBounded(const host::Config& config, const std::vector<std::string>& environment,
                                       double boundSeconds, std::function<void(const pc::Frame&)> onFrame = {}) {
    struct Tap final : pc::Host {
        explicit Tap(double seconds) : bound(seconds) {}
        TimeBound bound;
        std::function<void(const pc::Frame&)> onFrame;
        void presentFrame(const pc::Frame& f) override {
            if (onFrame) onFrame(f);
        }
        pc::HostAnswer timePassed(pc::Time now) override { return {.powerOff = !bound.allows(now)}; }
    } tap(boundSeconds);
    tap.onFrame = std::move(onFrame);
    host::Report report =
        host::runSessionWithOutputs(host::sessionOptions(config, environment), [&](host::Problems&) { return &tap; });
    if (tap.bound.reached()) {
        report.exitCode = 1;
        report.problems.add("switched off at the test's bound of " + std::to_string(tap.bound.seconds()) + " s");
    }
    return report;
}

}  // namespace testing_support
