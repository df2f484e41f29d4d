// The view of the card, the song and the colour table (src/cardview) as the
// outputs and hosts see it: a ViewSource, and the watcher the run hands the
// show's state to. Nothing is gathered until someone asks for the picture.
#pragma once

#include "cardview/viewer.h"
#include "host/session/view_source.h"

namespace host {

class CardView final : public ViewSource {
public:
    show::Watcher& watcher() { return viewer_; }
    int width() const override { return cardview::Picture::kWidth; }
    int height() const override { return cardview::Picture::kHeight; }
    ViewPicture viewAt(const pc::Frame& frame) override {
        const cardview::Picture& p = viewer_.viewAt(frame);
        return {cardview::Picture::kWidth, cardview::Picture::kHeight, p.rgba};
    }

private:
    cardview::Viewer viewer_;
};

}  // namespace host
