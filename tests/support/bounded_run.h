// A headless run of the whole show, bounded in virtual time (see time_bound.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/capture.h"
#include "host/cli.h"
#include "pc/host.h"
#include "support/time_bound.h"

namespace testing_support {

// A headless run as the program makes it (the options' outputs through the
// capture layer), switched off past `boundSeconds` of virtual time. The
// outcome then has exit code 1 and says so.
inline host::Outcome runHeadlessBounded(const host::Config& config, const std::vector<std::string>& environment,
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
    host::Capture capture(tap);
    std::string error;
    if (!host::addOutputs(capture, config, error)) return {1, error};
    host::Outcome outcome = host::runCaptured(capture, config, environment);
    if (tap.bound.reached()) {
        outcome.exitCode = 1;
        outcome.error = "switched off at the test's bound of " + std::to_string(tap.bound.seconds()) + " s";
    }
    return outcome;
}

}  // namespace testing_support
