/*
 * Renders a picture of the machine's state on request and keeps it, so asking again for the same
 * retrace gathers nothing.
 */
#include "inspect/inspector.h"

#include "inspect/gather.h"
#include "inspect/snapshot.h"
#include "inspect/view.h"

namespace inspect {

Inspector::Inspector() : snapshot_(std::make_unique<Snapshot>()) { render(*snapshot_, picture_); }
Inspector::~Inspector() = default;

void Inspector::machineBuilt(const pc::Machine& machine, const pc::Gf1* card) {
    machine_ = &machine;
    card_ = card;
    show_ = nullptr;
    // Otherwise a frame of the new machine with the same retrace number would get the old
    // machine's picture.
    drawn_ = false;
}

void Inspector::showBegins(const show::Show& show) { show_ = &show; }

void Inspector::showEnds() {
    machine_ = nullptr;
    card_ = nullptr;
    show_ = nullptr;
}

const Picture& Inspector::viewAt(const pc::Frame& frame) {
    // With no machine there is nothing to gather from, so the last picture stands.
    if (!machine_ || (drawn_ && drawnRetrace_ == frame.retrace)) return picture_;
    gather({machine_, card_, show_}, frame, *snapshot_);
    render(*snapshot_, picture_);
    drawn_ = true;
    drawnRetrace_ = frame.retrace;
    return picture_;
}

}  // namespace inspect
