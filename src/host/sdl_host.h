// The window host: the picture in an SDL2 window at 4:3, the card's output on
// the audio device, key presses as the key. The audio device is the master
// clock; without one the real clock paces the show.
#pragma once

#include <string>
#include <vector>

#include "host/capture.h"
#include "host/cli.h"

namespace host {

using WindowResult = Outcome;  // exit code 1 with one line when the window could not be opened

WindowResult runWindow(const Config& config, const std::vector<std::string>& environment);

}  // namespace host
