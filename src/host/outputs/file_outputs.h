// The outputs written straight to files: the pictures at requested times
// (shots), the card's line output (WAV) and the show's event trace.
#pragma once

#include <string>
#include <vector>

#include "host/present/problems.h"
#include "host/session/fanout.h"
#include "host/session/stop_request.h"
#include "host/session/view_source.h"

namespace host {

struct FileOutputOptions {
    std::vector<double> shotSeconds;  // the first retrace at or after each
    std::string shotDir = ".";  // must exist
    std::string wavPath;  // empty: none
    std::string tracePath;  // empty: none
    ViewSource* view = nullptr;  // the view beside the picture: saved at each shot too, as inspect-MMMMMMM.png

    bool any() const { return !shotSeconds.empty() || !wavPath.empty() || !tracePath.empty(); }
};

// Adds the sinks `options` asks for to `fanout`. False, with one line in
// `problems`, when one of them cannot be created; the ones made before it
// stay in `fanout`, for the caller to discard. An open that `stop` cut short
// (a named pipe that waited for its reader) adds no line.
bool addFileOutputs(Fanout& fanout, const FileOutputOptions& options, const StopRequest& stop, Problems& problems);

}  // namespace host
