/*
 * Copies the configuration into a run's settings, then carries one run from set-up to exit code. A
 * fan-out local to each call joins the outputs and the host, and set-up and finishing both write
 * into the same problem list.
 */
#include "host/session.h"

namespace host {

SessionOptions sessionOptions(const Config& config, const std::vector<std::string>& environment) {
    SessionOptions s;
    s.run.commandTail = config.commandTail;
    s.run.environment = environment;
    s.run.cardPort = config.cardPort;
    s.run.keyAtSeconds = config.keyAtSeconds;
    if (config.headless && !s.run.keyAtSeconds) s.run.keyAtSeconds = kDefaultHeadlessKeySeconds;
    s.outputs.files.shotSeconds = config.shotSeconds;
    s.outputs.files.shotDir = config.outDir;
    s.outputs.files.wavPath = config.wavPath;
    s.outputs.files.tracePath = config.tracePath;
    s.outputs.video.path = config.videoPath;
    s.outputs.video.fps = config.videoFps;
    s.outputs.video.soundRate = songRate();
    return s;
}

Report runSession(const RunSetup& run, const OutputMaker& outputs, const HostOpener& open) {
    Report report;
    Fanout fanout;
    pc::Host* shown = nullptr;
    // Short-circuiting keeps the order: an empty `outputs` is skipped, a failed one leaves the
    // host unopened, and a null host means nothing begins.
    if ((outputs && !outputs(fanout, report.problems)) || !(shown = open(report.problems)) ||
        !fanout.begin(report.problems)) {
        fanout.discard();  // the show never started: no empty files, and the files that were there kept
        report.exitCode = stopSignal() != 0 ? 128 + stopSignal() : 1;
        return report;
    }
    fanout.showOn(*shown);
    const RunResult result = runShow(fanout, run);
    report.exitCode = result.exitCode;
    fanout.finish(result.endTime, report.problems);
    // Checked after `finish`, which can still add problems.
    if (!report.problems.empty()) report.exitCode = 1;
    // Last, so a signal outranks both other codes: SIGINT (2) gives 130.
    if (stopSignal() != 0) report.exitCode = 128 + stopSignal();
    return report;
}

}  // namespace host
