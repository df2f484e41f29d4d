// Whether a stop was asked for the run, handed down to whatever waits on it:
// the session, the fan-out (which then switches the machine off), an
// output's open and the video's encoder. The program asks its stop signals;
// a host without them (the page, a test) hands none, and no stop comes.
#pragma once

#include <functional>
#include <utility>

namespace host {

class StopRequest {
public:
    StopRequest() = default;
    // `signal` answers the stop signal that came, or 0 while none did;
    // `count`, how many came.
    explicit StopRequest(std::function<int()> signal, std::function<int()> count = {})
        : signal_(std::move(signal)), count_(std::move(count)) {}

    // The signal's number (the run's exit code is 128 + it), or 0.
    int signal() const { return signal_ ? signal_() : 0; }
    bool asked() const { return signal() != 0; }
    // A second stop came: what still waits gives up at once.
    bool again() const { return count_ && count_() > 1; }

private:
    std::function<int()> signal_, count_;
};

}  // namespace host
