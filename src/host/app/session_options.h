// From the command line to a session: the run's set-up and the outputs it
// asks for, made in order around the host that shows the run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/app/cli.h"
#include "host/outputs/file_outputs.h"
#include "host/present/problems.h"
#include "host/session/fanout.h"
#include "host/session/session.h"
#include "host/session/view_source.h"
#include "host/video/video_sink.h"

namespace host {

struct OutputOptions {
    FileOutputOptions files;
    VideoOptions video;

    bool any() const { return files.any() || !video.path.empty(); }
};

struct SessionOptions {
    RunSetup run;
    OutputOptions outputs;
    std::shared_ptr<ViewSource> view;  // the view the run's watcher draws, for --inspect and the window
};

// From the command line: the tail, the card, the key press (at 90 s by
// default when headless) and the outputs.
SessionOptions sessionOptions(const Config& config, const std::vector<std::string>& environment);

// Adds every output `options` asks for to `fanout`; false, with the problem,
// when one cannot be made (the ones made before it stay, for the caller to
// discard). The video comes first, so that it begins first: ffmpeg starts as
// the show does, and when it cannot, no file has been emptied yet.
bool addOutputs(Fanout& fanout, const OutputOptions& options, const StopRequest& stop, Problems& problems);

// The session with the outputs the options ask for, stopped by the stop
// signals (see signals.h).
Report runSessionWithOutputs(const SessionOptions& options, const HostOpener& open);

}  // namespace host
