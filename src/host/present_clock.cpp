#include "host/present_clock.h"

#include <algorithm>
#include <cmath>

namespace host {

void ShowClock::start(double real, double virtualSeconds) {
    offset_ = virtualSeconds - real;
    lastReal_ = real;
    started_ = true;
}

void ShowClock::follow(double real, double heard) {
    if (!started_) return start(real, heard);
    const double error = heard - at(real);
    const double dt = std::max(0.0, real - lastReal_);
    lastReal_ = real;
    if (std::fabs(error) > kSnapSeconds)
        offset_ += error;
    else
        offset_ += error * std::min(1.0, dt / kEaseSeconds);
}

void ShowClock::notBehind(double real, double virtualSeconds) {
    if (!started_) return start(real, virtualSeconds);
    lastReal_ = real;
    if (at(real) - virtualSeconds > kBehindSeconds) offset_ = virtualSeconds - real;
}

void PresentSlots::presented(double began, double ended) {
    // A present that waited a good part of a refresh ended at a vertical
    // blank: aim the next one a little before the blank after it, so that
    // it waits briefly and never misses it.
    if (ended - began > period_ / 4) {
        next_ = ended + period_ * 0.75;
        return;
    }
    skipped(ended);
}

void PresentSlots::skipped(double real) {
    if (next_ <= 0 || real - next_ > period_) next_ = real;  // the first slot, or far behind: start afresh
    while (next_ <= real) next_ += period_;
}

}  // namespace host
