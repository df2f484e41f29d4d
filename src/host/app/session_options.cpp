/*
 * Turns the parsed command line into session settings, and runs a session with the outputs they
 * name. The settings carry raw pointers into the card view that their own shared pointer keeps
 * alive, so they must outlive the run. One stop request serves both the outputs and the session.
 */
#include "host/app/session_options.h"

#include "host/app/signals.h"

#include <memory>

#include "host/session/card_view.h"

namespace host {

SessionOptions sessionOptions(const Config& config, const std::vector<std::string>& environment) {
    SessionOptions s;
    s.run.commandTail = config.commandTail;
    s.run.environment = environment;
    s.run.cardPort = config.cardPort;
    s.run.keyAtSeconds = config.keyAtSeconds;
    // Headless, nobody can press the key that ends the show, so one is scheduled unless the
    // options gave a time.
    if (config.headless && !s.run.keyAtSeconds) s.run.keyAtSeconds = kDefaultHeadlessKeySeconds;
    s.outputs.files.shotSeconds = config.shotSeconds;
    s.outputs.files.shotDir = config.outDir;
    s.outputs.files.wavPath = config.wavPath;
    s.outputs.files.tracePath = config.tracePath;
    s.outputs.video.path = config.videoPath;
    s.outputs.video.fps = config.videoFps;
    s.outputs.video.soundRate = songRate();
    // The window can show the view at any time (I), so it watches every
    // window run; the outputs draw it only with --inspect.
    if (config.cardView || !config.headless) {
        auto view = std::make_shared<CardView>();
        s.run.watcher = &view->watcher();
        if (config.cardView) s.outputs.files.view = s.outputs.video.view = view.get();
        // Moved last: `view` is null afterwards, while the pointers taken above stay good because
        // the object itself does not move.
        s.view = std::move(view);
    }
    return s;
}

bool addOutputs(Fanout& fanout, const OutputOptions& options, const StopRequest& stop, Problems& problems) {
    if (!options.video.path.empty()) {
        std::unique_ptr<Sink> video = makeVideoSink(options.video, stop, problems);
        if (!video) return false;
        fanout.add(std::move(video));
    }
    return addFileOutputs(fanout, options.files, stop, problems);
}

Report runSessionWithOutputs(const SessionOptions& options, const HostOpener& open) {
    // Takes the functions, not their results, so a signal that comes during the run is still seen.
    const StopRequest stop(stopSignal, stopSignalCount);
    return runSession(
        options.run,
        [&](Fanout& fanout, Problems& problems) { return addOutputs(fanout, options.outputs, stop, problems); }, open,
        stop);
}

}  // namespace host
