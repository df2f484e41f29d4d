// The headless host: no window and no sound device. Virtual time runs as fast
// as it can; shots, the card's output, the trace and the video go to files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/app/cli.h"
#include "host/app/session_options.h"
#include "pc/host.h"

namespace host {

// Runs the whole show as `config` says. `onFrame`, when given, sees every
// frame at its retrace (the golden tests hash them).
Report playHeadless(const Config& config, const std::vector<std::string>& environment,
                    std::function<void(const pc::Frame&)> onFrame = {});

}  // namespace host
