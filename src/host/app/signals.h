// The stop signals a run ends on. The program alone reads them: it hands the
// session a StopRequest that asks `stopSignal`.
#pragma once

namespace host {

// SIGINT, SIGTERM and SIGHUP ask the run to stop: the session then switches
// the machine off at the next moment of virtual time and finishes the outputs.
// A signal the process was started with ignored (nohup) stays ignored.
// SIGPIPE is ignored: a closed pipe is a write error like any other.
void catchStopSignals();
// The stop signal that came, or 0.
int stopSignal();
// How many stop signals came: a second one means "now", not "finish first".
int stopSignalCount();

}  // namespace host
