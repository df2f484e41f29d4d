/*
 * Borrows pointers to the running machine, card and show between machineBuilt and showEnds, and
 * turns them into a picture at most once per retrace number.
 */
#include "cardview/viewer.h"

#include "cardview/gather.h"
#include "cardview/snapshot.h"
#include "cardview/view.h"

namespace cardview {

Viewer::Viewer() : snapshot_(std::make_unique<Snapshot>()) { render(*snapshot_, picture_); }
Viewer::~Viewer() = default;

void Viewer::machineBuilt(const pc::Machine& machine, const pc::Gf1* card) {
    machine_ = &machine;
    card_ = card;
    show_ = nullptr;
    // Without this, a new run's frame with the last drawn retrace number would get the old run's
    // picture.
    drawn_ = false;
}

void Viewer::showBegins(const show::Show& show) { show_ = &show; }

void Viewer::showEnds() {
    machine_ = nullptr;
    card_ = nullptr;
    show_ = nullptr;
}

const Picture& Viewer::viewAt(const pc::Frame& frame) {
    if (!machine_ || (drawn_ && drawnRetrace_ == frame.retrace)) return picture_;
    gather({machine_, card_, show_}, frame, *snapshot_);
    render(*snapshot_, picture_);
    drawn_ = true;
    drawnRetrace_ = frame.retrace;
    return picture_;
}

}  // namespace cardview
