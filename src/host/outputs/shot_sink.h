// The pictures at requested times (--shot): the first retrace at or after
// each, saved as shot-MMMMMMM.png (and, with the view, inspect-MMMMMMM.png).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/session/sink.h"
#include "host/session/view_source.h"

namespace host {

// The file name for a requested time: KIND-MMMMMMM.png, integer milliseconds.
std::string shotFileName(double seconds, const char* kind = "shot");

// The shots at `seconds`, into `dir` (which must exist); `view`, when given,
// is saved beside each.
std::unique_ptr<Sink> makeShotSink(const std::vector<double>& seconds, std::string dir, ViewSource* view);

}  // namespace host
