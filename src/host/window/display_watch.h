// Watches the window's connection to its display. When an X server goes away
// under a window run, Xlib's own handler prints its complaint and exits the
// process at once, and the outputs are left unfinished. Watched, the loss is
// only noted: Xlib turns every further request into nothing, and the window
// host ends the run as a stop would, its outputs finished, with one line.
#pragma once

#include <SDL.h>

namespace host {

// Starts watching the display of `window` (an X11 window; nothing for any
// other video driver, or an Xlib too old to let a program live on after the
// loss).
void watchDisplay(SDL_Window* window);

// Whether the display went away since watching began.
bool displayLost();

}  // namespace host
