// SDL's key events in the hosts' one key rule (present/keys.h).
#pragma once

#include <SDL.h>

#include "host/present/keys.h"

namespace host {

KeyPress keyPressOf(const SDL_KeyboardEvent& event);

}  // namespace host
