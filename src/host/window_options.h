// What the window is asked for: its size, full screen, how the picture is
// placed, enlarged and presented, and where F12 saves a screenshot.
#pragma once

#include <string>

#include "host/present/pacer.h"
#include "host/present/placement.h"

namespace host {

struct WindowOptions {
    int scale = 0;  // N x 320x240 (or 320x200) at the start; 0: the largest that fits the desktop
    bool fullscreen = false;
    Fit fit;  // aspect, filter, whole multiples only
    PresentMode present = PresentMode::Vsync;
    bool rawScreenshots = false;  // F12 saves the 320x200 frame as it is
    std::string outDir = ".";  // where F12 saves
};

}  // namespace host
