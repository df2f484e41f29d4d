// Watches the window's connection to its display. When an X server goes away
// under a window run, Xlib's own handler prints its complaint and exits the
// process at once, and the outputs are left unfinished; so does its handler
// for a request's error, which is what another program destroying the window
// (XDestroyWindow) leads to. Watched, both are only noted: Xlib turns every
// further request into nothing, and the window host ends the run, its outputs
// finished: as a stop would, with one line, when the display is lost; as a
// close does when the window was destroyed.
#pragma once

#include <SDL.h>

namespace host {

// Starts watching the display of `window` (an X11 window; nothing for any
// other video driver, or an Xlib too old to let a program live on after the
// loss).
void watchDisplay(SDL_Window* window);

// Whether the display went away since watching began.
bool displayLost();

// Whether another program destroyed the window: the server said so, or
// requests on it failed.
bool windowDestroyed();
// Looks at an X event that SDL hands on (SDL_SYSWMEVENT, enabled by watchDisplay).
void noteSystemEvent(const SDL_Event& event);

// After the loss: whether the display's X server still takes connections
// (it ended this one, as another program can ask it to), rather than having
// gone away. False when that cannot be told.
bool displayServerListening();

}  // namespace host
