// The outputs a run is asked for: the file outputs and the video, made in
// that order around the host that shows the run.
#pragma once

#include "host/fanout.h"
#include "host/file_outputs.h"
#include "host/problems.h"
#include "host/video_sink.h"

namespace host {

struct OutputOptions {
    FileOutputOptions files;
    VideoOptions video;

    bool any() const { return files.any() || !video.path.empty(); }
};

// Adds every output `options` asks for to `fanout`; false, with the problem,
// when one cannot be made (the ones made before it stay, for the caller to
// discard). The video comes first, so that it begins first: ffmpeg starts as
// the show does, and when it cannot, no file has been emptied yet.
bool addOutputs(Fanout& fanout, const OutputOptions& options, Problems& problems);

}  // namespace host
