#include "host/app/signals.h"

#include <signal.h>

#include <initializer_list>

namespace host {
namespace {

volatile sig_atomic_t stopRequest = 0;
volatile sig_atomic_t stopsCounted = 0;

void onStopSignal(int signo) {
    stopRequest = signo;
    stopsCounted = stopsCounted + 1;
}

}  // namespace

void catchStopSignals() {
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction was {};
        if (sigaction(signo, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        struct sigaction on {};
        on.sa_handler = onStopSignal;
        sigemptyset(&on.sa_mask);
        sigaction(signo, &on, nullptr);
    }
    // A reader that goes away (`--wav /dev/stdout | head`) is a failed write
    // that the run reports and ends on, finishing the other outputs; so is a
    // file that reaches the size limit (ulimit -f), which then fails with EFBIG.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

int stopSignal() { return stopRequest; }

int stopSignalCount() { return stopsCounted; }

}  // namespace host
