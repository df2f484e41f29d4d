// The window host: the picture in an SDL2 window at 4:3, the card's output on
// the audio device, key presses as the key. The audio device is the master
// clock; without one the real clock paces the show.
//
// Everything that touches SDL lives in a module of its own,
// liboddball-window.so, which the program loads only for a window run, so
// that a headless run never maps SDL. The module exports one C entry that
// makes a window host from the window's options; it needs nothing else of
// the program, and the program runs the session around the host it makes.
#pragma once

#include <string>
#include <vector>

#include "host/cli.h"
#include "host/problems.h"
#include "host/session.h"
#include "host/window_options.h"
#include "pc/host.h"

namespace host {

// The window's options from the command line.
WindowOptions windowOptions(const Config& config);

// Loads the window module and runs the session in a window made by it: exit
// code 1 with one line when the module, SDL or the window cannot be had.
Report runWindow(const Config& config, const std::vector<std::string>& environment);

// Where the module is looked for, in order.
std::vector<std::string> windowModulePlaces();

// Loads the first module found there, with SDL; null, and why, when there is
// none or it will not load.
void* openWindowModule(std::string& problem);

// The window itself, inside the module (and linked straight into its tests):
// an open window host, the caller's to delete, or null with the reason in
// `problems`.
pc::Host* openSdlWindow(const WindowOptions& options, Problems& problems);

// The module's entry, looked up by this name: openSdlWindow.
inline constexpr const char* kWindowEntryName = "oddball_open_window";
extern "C" {
using WindowEntry = pc::Host* (*)(const WindowOptions* options, Problems* problems);
}

}  // namespace host
