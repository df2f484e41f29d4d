// Virtual time as the trace and the problems write it.
#pragma once

#include <string>

#include "pc/time.h"

namespace host {

// "SECONDS" with six decimals, cut (not rounded) to the microsecond.
std::string formatSeconds(pc::Time t);

}  // namespace host
