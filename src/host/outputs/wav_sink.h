// The card's line output (--wav), through the WAV writer.
#pragma once

#include <memory>
#include <string>

#include "host/session/sink.h"

namespace host {

// The WAV output, its file opened (not yet emptied); null with errno when
// the file cannot be opened.
std::unique_ptr<Sink> openWavSink(const std::string& path);

}  // namespace host
