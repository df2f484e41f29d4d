// Finding and loading the window module, and a window run through it.
#pragma once

#include <string>
#include <vector>

#include "host/app/cli.h"
#include "host/session/session.h"
#include "host/session/view_source.h"
#include "host/window/window.h"

namespace host {

// The window's options from the command line, with the view that `view`
// (when not null) draws, shown from the start with --inspect.
WindowOptions windowOptions(const Config& config, ViewSource* view = nullptr);

// Loads the window module and runs the session in a window made by it: exit
// code 1 with one line when the module, SDL or the window cannot be had.
Report playInWindow(const Config& config, const std::vector<std::string>& environment);

// Where the module is looked for, in order.
std::vector<std::string> windowModulePlaces();

// Loads the first module found there, with SDL; null, and why, when there is
// none or it will not load.
void* openWindowModule(std::string& problem);

}  // namespace host
