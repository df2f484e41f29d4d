// Which picture a time asks for, the same for a shot and a video's frame: the
// picture of the first retrace at or after it (a time on a retrace's start
// is that retrace's).
#pragma once

#include "pc/time.h"

namespace host {

// Whether the retrace at `retrace` shows the picture asked for at `asked`,
// once no earlier retrace has.
constexpr bool retraceShows(pc::Time asked, pc::Time retrace) { return asked <= retrace; }

}  // namespace host
