#include "host/window/present_slots.h"

namespace host {

void PresentSlots::presented(double began, double ended) {
    if (mode_ != PresentMode::Vsync) return;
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
    if (mode_ != PresentMode::Vsync) return;
    if (next_ <= 0 || real - next_ > period_) next_ = real;  // the first slot, or far behind: start afresh
    while (next_ <= real) next_ += period_;
}

}  // namespace host
