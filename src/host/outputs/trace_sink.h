// The show's events (--trace), a line each as they come.
#pragma once

#include <memory>
#include <string>

#include "host/session/sink.h"

namespace host {

// The trace output, its file opened (not yet emptied); null with errno when
// the file cannot be opened.
std::unique_ptr<Sink> openTraceSink(const std::string& path);

}  // namespace host
