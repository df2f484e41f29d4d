// One run of the show, whatever host shows it: the outputs around the host,
// the run, and one report.
//
//   RunSetup + outputs ─▶ outputs around the host ─▶ run ─▶ Report
//
// The headless host, the window, the page and the tests all run through
// `runSession`; a host only shows what it is handed and answers with keys.
#pragma once

#include <functional>

#include "host/present/problems.h"
#include "host/session/fanout.h"
#include "host/session/show_run.h"
#include "host/session/stop_request.h"
#include "pc/host.h"

namespace host {

struct Report {
    int exitCode = 0;
    Problems problems;  // empty when all went well
};

// Opens the host that shows the run, before any output is made (so that no
// display is said before an output's open waits for a pipe's reader): null,
// with a line in `problems`, when it cannot. The host stays the caller's.
using HostOpener = std::function<pc::Host*(Problems& problems)>;
// Adds the run's outputs to the fan-out: false, with a line in `problems`,
// when one cannot be made.
using OutputMaker = std::function<bool(Fanout& fanout, Problems& problems)>;

// Opens the host, makes the outputs, begins them, runs the show
// through both and finishes the outputs. When an output or the host cannot be
// made, the files made so far are removed, the ones that were there are left
// as they were, and the exit code is 1 (128 + N when a stop signal N was
// asked for meanwhile). Else the exit code is 128 + N when `stop` ended the
// run, 1 when an output failed or was never made, or the program's.
Report runSession(const RunSetup& run, const OutputMaker& outputs, const HostOpener& open,
                  const StopRequest& stop = {});

}  // namespace host
