// The view of the card, the song and the colour table (src/inspect) as the
// outputs and hosts see it: a ViewSource, and the watcher the run hands the
// show's state to. Nothing is gathered until someone asks for the picture.
#pragma once

#include "host/session/view_source.h"
#include "inspect/inspector.h"

namespace host {

class InspectView final : public ViewSource {
public:
    show::Watcher& watcher() { return inspector_; }
    int width() const override { return inspect::Picture::kWidth; }
    int height() const override { return inspect::Picture::kHeight; }
    ViewPicture viewAt(const pc::Frame& frame) override {
        const inspect::Picture& p = inspector_.viewAt(frame);
        return {inspect::Picture::kWidth, inspect::Picture::kHeight, p.rgba};
    }

private:
    inspect::Inspector inspector_;
};

}  // namespace host
