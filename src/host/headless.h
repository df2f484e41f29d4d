// The headless host: no window and no sound device. Virtual time runs as fast
// as it can; shots, the card's output and the trace go to files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/capture.h"
#include "host/cli.h"
#include "pc/host.h"

namespace host {

using HeadlessResult = Outcome;

// Runs the whole show as `config` says. `onFrame`, when given, sees every
// frame at its retrace (the golden tests hash them).
HeadlessResult runHeadless(const Config& config, const std::vector<std::string>& environment,
                           std::function<void(const pc::Frame&)> onFrame = {});

}  // namespace host
