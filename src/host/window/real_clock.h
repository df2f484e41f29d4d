// The window's one clock: SDL's performance counter, in seconds, for the
// pacing and for timing the presents.
#pragma once

#include <SDL.h>

namespace host {

inline double realSeconds() { return static_cast<double>(SDL_GetPerformanceCounter()) / SDL_GetPerformanceFrequency(); }

}  // namespace host
