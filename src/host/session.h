// One run of the show, whatever host shows it: from the options to the run's
// set-up, the outputs around the host, the run, and one report.
//
//   options ─▶ SessionOptions ─▶ outputs around the host ─▶ run ─▶ Report
//
// The headless host, the window, the page and the tests all run through
// `runSession`; a host only shows what it is handed and answers with keys.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/cli.h"
#include "host/fanout.h"
#include "host/outputs.h"
#include "host/problems.h"
#include "host/run.h"
#include "pc/host.h"

namespace host {

struct SessionOptions {
    RunSetup run;
    OutputOptions outputs;
};

// From the command line: the tail, the card, the key press (at 90 s by
// default when headless) and the outputs.
SessionOptions sessionOptions(const Config& config, const std::vector<std::string>& environment);

struct Report {
    int exitCode = 0;
    Problems problems;  // empty when all went well
};

// Opens the host that shows the run, once every output could be made: null,
// with a line in `problems`, when it cannot. The host stays the caller's.
using HostOpener = std::function<pc::Host*(Problems& problems)>;
// Adds the run's outputs to the fan-out: false, with a line in `problems`,
// when one cannot be made.
using OutputMaker = std::function<bool(Fanout& fanout, Problems& problems)>;

// Makes the outputs, opens the host, begins the outputs, runs the show
// through both and finishes the outputs. When an output or the host cannot be
// made, the files made so far are removed, the ones that were there are left
// as they were, and the exit code is 1 (128 + N when a stop signal came
// meanwhile). Else the exit code is 128 + the signal's number when a stop
// signal ended the run, 1 when an output failed or was never made, or the
// program's.
Report runSession(const RunSetup& run, const OutputMaker& outputs, const HostOpener& open);

// The same with the outputs the options ask for. (Inline: the page, which
// has no file outputs, never links them.)
inline Report runSession(const SessionOptions& options, const HostOpener& open) {
    return runSession(
        options.run, [&](Fanout& fanout, Problems& problems) { return addOutputs(fanout, options.outputs, problems); },
        open);
}

}  // namespace host
