#include "host/session/session.h"

namespace host {

Report runSession(const RunSetup& run, const OutputMaker& outputs, const HostOpener& open, const StopRequest& stop) {
    Report report;
    Fanout fanout(stop);
    pc::Host* shown = nullptr;
    // The host first: a window that cannot open (no display) is said at once,
    // before an output's open waits (a named pipe for its reader).
    if (!(shown = open(report.problems)) || (outputs && !outputs(fanout, report.problems)) ||
        !fanout.begin(report.problems)) {
        fanout.discard();  // the show never started: no empty files, and the files that were there kept
        report.exitCode = stop.asked() ? 128 + stop.signal() : 1;
        return report;
    }
    fanout.showOn(*shown);
    const RunResult result = playOnMachine(fanout, run);
    report.exitCode = result.exitCode;
    fanout.finish(result.endTime, report.problems);
    if (!report.problems.empty()) report.exitCode = 1;
    if (stop.asked()) report.exitCode = 128 + stop.signal();
    return report;
}

}  // namespace host
