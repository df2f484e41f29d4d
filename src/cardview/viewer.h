// The view of a running show for a host: it watches the run (handed to the
// run's set-up as its show::Watcher) and, asked at a retrace, gathers what
// the card, the song and the machine hold and draws it. Nothing is gathered
// unless it is asked, so a run that never asks pays nothing; and nothing is
// written to what it reads, so the show runs the same either way.
//
// This header is all a host needs: it names nothing of the song's player.
#pragma once

#include <cstdint>
#include <memory>

#include "cardview/picture.h"
#include "pc/host.h"
#include "show/watcher.h"

namespace cardview {

struct Snapshot;

class Viewer final : public show::Watcher {
public:
    Viewer();
    ~Viewer() override;

    void machineBuilt(const pc::Machine& machine, const pc::Gf1* card) override;
    void showBegins(const show::Show& show) override;
    void showEnds() override;

    // The view at the retrace `frame` began, which must be the one happening
    // now (ask from within the host's presentFrame): drawn on the first ask
    // at each retrace. Before the machine is built and after the show has
    // ended, the last picture drawn (at first, the view's ground).
    const Picture& viewAt(const pc::Frame& frame);
    // The snapshot the last picture shows (for tests).
    const Snapshot& snapshot() const { return *snapshot_; }

private:
    const pc::Machine* machine_ = nullptr;
    const pc::Gf1* card_ = nullptr;
    const show::Show* show_ = nullptr;
    bool drawn_ = false;
    std::uint64_t drawnRetrace_ = 0;
    std::unique_ptr<Snapshot> snapshot_;
    Picture picture_;
};

}  // namespace cardview
