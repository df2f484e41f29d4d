#include "host/session/session.h"

#include "host/session/stop_signal.h"

namespace host {

Report runSession(const RunSetup& run, const OutputMaker& outputs, const HostOpener& open) {
    Report report;
    Fanout fanout;
    pc::Host* shown = nullptr;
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
    if (!report.problems.empty()) report.exitCode = 1;
    if (stopSignal() != 0) report.exitCode = 128 + stopSignal();
    return report;
}

}  // namespace host
