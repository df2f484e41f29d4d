// Hosts for tests: one that does nothing, one that keeps what it is handed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/host.h"

namespace testing_support {

struct QuietHost : pc::Host {};

// Keeps the colour table of every frame and the trace lines.
struct RecordingHost : pc::Host {
    std::vector<std::array<std::uint8_t, 768>> dacs;
    std::vector<std::pair<pc::Time, std::string>> lines;
    bool traceOn = true;

    void presentFrame(pc::Machine&, const pc::Frame& f) override {
        std::array<std::uint8_t, 768> d;
        std::copy(f.dac.begin(), f.dac.end(), d.begin());
        dacs.push_back(d);
    }
    bool tracing() const override { return traceOn; }
    void traceEvent(pc::Time t, std::string_view line) override { lines.emplace_back(t, std::string(line)); }
};

}  // namespace testing_support
