// The window host: the picture in an SDL2 window at 4:3, the card's output on
// the audio device, key presses as the key. The audio device is the master
// clock; without one the real clock paces the show.
//
// Everything that touches SDL lives in a module of its own,
// liboddball-window.so, which the program loads only for a window run, so
// that a headless run never maps SDL. The module reaches the rest of the
// program (the capture layer, the machine) through the program's own symbols.
#pragma once

#include <string>
#include <vector>

#include "host/capture.h"
#include "host/cli.h"

namespace host {

using WindowResult = Outcome;  // exit code 1 with one line when the window could not be opened

// Loads the window module and runs the show in it: exit code 1 with one line
// when the module or SDL cannot be loaded.
WindowResult runWindow(const Config& config, const std::vector<std::string>& environment);

// Where the module is looked for, in order.
std::vector<std::string> windowModulePlaces();

// Loads the first module found there, with SDL; null, and why, when there is
// none or it will not load.
void* openWindowModule(std::string& problem);

// The window itself, inside the module (and linked straight into its tests).
WindowResult runSdlWindow(const Config& config, const std::vector<std::string>& environment);

// The module's entry point, looked up by this name.
inline constexpr const char* kWindowEntryName = "oddball_run_window";
using WindowEntry = void (*)(const Config&, const std::vector<std::string>&, WindowResult&);

}  // namespace host
