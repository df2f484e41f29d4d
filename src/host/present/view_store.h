// The views beside the picture (the card, the song and the colour table) kept
// for the window and the page while the view is shown: the show runs ahead of
// what is heard, so the view of the retrace being shown is kept with those of
// the retraces after it. A view is drawn at most kViewHz times a second of
// the show, which is as often as a host presents one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class ViewStore {
public:
    static constexpr double kViewHz = 30;

    struct View {
        std::uint64_t retrace = 0;  // 0: none
        std::vector<std::uint8_t> rgba;
    };

    // Whether the retrace at `seconds` of the show gets a view drawn; if it
    // does, the next one is due kViewHz-th of a second later.
    bool due(double seconds) {
        if (seconds - drawnAt_ < 1.0 / kViewHz - 1e-9) return false;
        drawnAt_ = seconds;
        return true;
    }

    void add(std::uint64_t retrace, const std::uint8_t* rgba, std::size_t bytes) {
        View& v = views_[next_++ % views_.size()];
        v.rgba.assign(rgba, rgba + bytes);
        v.retrace = retrace;
    }

    // The view of `retrace`, else the newest one before it, else the oldest
    // kept; none before the first is added.
    const View* forRetrace(std::uint64_t retrace) const {
        const View* best = nullptr;
        const View* oldest = nullptr;
        for (const View& v : views_) {
            if (v.retrace == 0) continue;
            if (v.retrace <= retrace && (!best || v.retrace > best->retrace)) best = &v;
            if (!oldest || v.retrace < oldest->retrace) oldest = &v;
        }
        return best ? best : oldest;
    }

    // Nothing kept, and the next retrace due: the view was hidden or shown.
    void clear() {
        for (View& v : views_) v.retrace = 0;
        drawnAt_ = -1e9;
    }

private:
    std::array<View, 16> views_{};
    std::size_t next_ = 0;
    double drawnAt_ = -1e9;  // the virtual second of the last view drawn
};

}  // namespace host
