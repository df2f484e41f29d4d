// When the window may show a picture: how it presents, and the moments a
// present is due.
#pragma once

#include <limits>

#include "host/present/options.h"

namespace host {

// The moments a picture may be shown. With vsync, one per refresh of the
// display: where a present blocks until the vertical blank, the slots lock
// onto the blanks it reveals; where it does not, they are a fixed grid. With
// every retrace, a present is always due and no slot is waited for.
class PresentSlots {
public:
    explicit PresentSlots(PresentMode mode = PresentMode::Vsync, double periodSeconds = 1.0 / 60)
        : mode_(mode), period_(periodSeconds) {}
    PresentMode mode() const { return mode_; }
    // The real second of the next slot; infinity when none is waited for.
    double next() const { return mode_ == PresentMode::Vsync ? next_ : std::numeric_limits<double>::infinity(); }
    bool due(double real) const { return mode_ != PresentMode::Vsync || real >= next_; }
    // A present ran from `began` to `ended`.
    void presented(double began, double ended);
    // Nothing needed showing at this slot.
    void skipped(double real);

private:
    PresentMode mode_;
    double period_;
    double next_ = 0;
};

}  // namespace host
