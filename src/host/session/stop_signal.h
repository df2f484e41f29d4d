// The stop signals a run ends on.
#pragma once

namespace host {

// SIGINT, SIGTERM and SIGHUP ask the run to stop: the hosts then switch the
// machine off at the next moment of virtual time and finish their outputs.
// A signal the process was started with ignored (nohup) stays ignored.
// SIGPIPE is ignored: a closed pipe is a write error like any other.
void catchStopSignals();
// The stop signal that came, or 0.
int stopSignal();

}  // namespace host
