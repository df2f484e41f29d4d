#include "host/outputs.h"

#include <memory>

namespace host {

bool addOutputs(Fanout& fanout, const OutputOptions& options, Problems& problems) {
    if (!addFileOutputs(fanout, options.files, problems)) return false;
    if (options.video.path.empty()) return true;
    std::unique_ptr<Sink> video = makeVideoSink(options.video, problems);
    if (!video) return false;
    fanout.add(std::move(video));
    return true;
}

}  // namespace host
