// Hosts for tests: one that does nothing, one that keeps what it is handed.
// Both switch the machine off (and fail the test) past a bound of virtual
// time, 10 minutes unless a test sets its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/host.h"
#include "support/time_bound.h"

namespace testing_support {

inline constexpr double kDefaultBoundSeconds = 600;

struct QuietHost : pc::Host {
    TimeBound bound{kDefaultBoundSeconds};
    pc::HostAnswer timePassed(pc::Time now) override { return {.powerOff = !bound.allows(now)}; }
};

// Keeps the colour table of every frame and the trace lines.
struct RecordingHost : QuietHost {
    std::vector<std::array<std::uint8_t, 768>> dacs;
    std::vector<std::pair<pc::Time, std::string>> lines;
    bool traceOn = true;

    void presentFrame(const pc::Frame& f) override {
        std::array<std::uint8_t, 768> d;
        std::copy(f.dac.begin(), f.dac.end(), d.begin());
        dacs.push_back(d);
    }
    bool tracing() const override { return traceOn; }
    void traceEvent(pc::Time t, std::string_view line) override { lines.emplace_back(t, std::string(line)); }
};

}  // namespace testing_support
