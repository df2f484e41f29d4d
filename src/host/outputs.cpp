/*
 * Makes the video sink first, then hands over to addFileOutputs, whose result and problem line
 * become its own.
 */
#include "host/outputs.h"

#include <memory>

namespace host {

bool addOutputs(Fanout& fanout, const OutputOptions& options, Problems& problems) {
    if (!options.video.path.empty()) {
        std::unique_ptr<Sink> video = makeVideoSink(options.video, problems);
        if (!video) return false;
        fanout.add(std::move(video));
    }
    return addFileOutputs(fanout, options.files, problems);
}

}  // namespace host
