// Builds the emulated PC a host needs, loads the program and runs the show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/host.h"

namespace host {

struct RunSetup {
    std::string commandTail;
    std::vector<std::string> environment;  // NAME=VALUE, copied into the DOS environment
    std::optional<std::uint16_t> cardPort = 0x240;
    std::optional<double> keyAtSeconds;  // a scheduled key press
};

struct RunResult {
    int exitCode = 0;
    bool poweredOff = false;  // the host switched the machine off before the program ended
    pc::Time endTime = 0;  // virtual time when the run ended
};

RunResult runShow(pc::Host& host, const RunSetup& setup);

// The rate the show's song sets the card to: the card's output clock over the
// song's voices.
pc::AudioRate songRate();

// "SECONDS" with six decimals of virtual time, as the trace writes it.
std::string formatSeconds(pc::Time t);

}  // namespace host
