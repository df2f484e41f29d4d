// What the window is asked for: its size, full screen, how the picture is
// enlarged and presented, and where F12 saves a screenshot.
#pragma once

#include <string>

#include "host/picture_scale.h"

namespace host {

struct WindowOptions {
    int scale = 0;  // N x 320x240 at the start; 0: the largest that fits the desktop
    bool fullscreen = false;
    Aspect aspect = Aspect::Tv;
    Filter filter = Filter::Sharp;
    bool presentEveryRetrace = false;  // for variable-refresh screens; else once per refresh
    bool rawScreenshots = false;  // F12 saves the 320x200 frame as it is
    std::string outDir = ".";  // where F12 saves
};

}  // namespace host
