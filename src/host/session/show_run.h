// The emulated PC built for a run (the card or none, the key press, the DOS
// command tail and environment) and the show run on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/host.h"
#include "show/watcher.h"

namespace host {

struct RunSetup {
    std::string commandTail;
    std::vector<std::string> environment;  // NAME=VALUE, copied into the DOS environment
    std::optional<std::uint16_t> cardPort = 0x240;
    std::optional<double> keyAtSeconds;  // a scheduled key press
    show::Watcher* watcher = nullptr;  // a reader of the running show (the view), if any
};

struct RunResult {
    int exitCode = 0;
    pc::Time endTime = 0;  // virtual time when the run ended
};

RunResult playOnMachine(pc::Host& host, const RunSetup& setup);

// The rate the show's song sets the card to: the card's output clock over the
// song's voices.
pc::AudioRate songRate();

}  // namespace host
