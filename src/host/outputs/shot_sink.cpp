/*
 * Saves the frames due at requested times as PNG files, with an optional second picture from a
 * ViewSource beside each. makeShotSink hands the sink out as a plain Sink; frame() then works
 * through the sorted shots, and finish() reports those left over unless the show was cut short.
 * Shots and views take their names from shotFileName, differing only in the kind.
 */
#include "host/outputs/shot_sink.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "host/outputs/png.h"
#include "host/session/picture_time.h"
#include "host/session/seconds.h"

namespace host {
namespace {

// The pictures at the requested times: the first retrace at or after each.
class ShotSink final : public Sink {
public:
    ShotSink(const std::vector<double>& seconds, std::string outDir, ViewSource* view)
        : outDir_(std::move(outDir)), view_(view) {
        // Sorted by time, as frame() moves through the list once and never looks back.
        for (double s : seconds) shots_.push_back({pc::secondsToTime(s), s});
        std::sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
    }

    void frame(const pc::Frame& frame) override {
        // One frame may serve several requested times, so this loops until the next shot is not
        // yet due or a write fails.
        while (next_ < shots_.size() && retraceShows(shots_[next_].at, frame.time) && !failed()) {
            const std::string path = pathOf(shots_[next_]);
            if (!writePng(path, frame)) fail("cannot write the shot " + path + because(errno));
            // The view is saved only once the shot itself has been written.
            if (view_ && !failed()) saveView(frame, shots_[next_]);
            ++next_;
        }
    }
    // Shots still waiting after an early stop are not failures; finish() checks this flag and
    // stays silent about them.
    void cutShort() override { cut_ = true; }
    void finish(pc::Time end) override {
        if (failed() || cut_) return;
        for (std::size_t i = next_; i < shots_.size(); ++i)
            fail("the shot at " + decimal(shots_[i].seconds) + " s (" + pathOf(shots_[i]) +
                 ") was not taken: the show ended at " + formatSeconds(end) + " s");
    }

private:
    struct Shot {
        pc::Time at;
        double seconds;
    };
    std::string pathOf(const Shot& s, const char* kind = "shot") const {
        return outDir_ + "/" + shotFileName(s.seconds, kind);
    }
    void saveView(const pc::Frame& frame, const Shot& s) {
        const ViewPicture view = view_->viewAt(frame);
        rgb_.resize(std::size_t(view.width) * view.height * 3);
        // Drops the fourth byte of each pixel: i steps over four bytes in the source and o over
        // three in the result, so the second pixel's bytes 4 to 6 land at 3 to 5.
        for (std::size_t i = 0, o = 0; o < rgb_.size(); i += 4, o += 3) std::copy_n(&view.rgba[i], 3, &rgb_[o]);
        const std::string path = pathOf(s, "inspect");
        if (!writePngRgb(path, view.width, view.height, rgb_.data()))
            fail("cannot write the view " + path + because(errno));
    }
    // A time as typed: whole seconds without an exponent, fractions without trailing zeros.
    static std::string decimal(double seconds) {
        char text[64];
        // Six decimals always leave a point in the text, which stops the trimming of zeros: 12.5
        // goes from 12.500000 to 12.5, and 100 from 100.000000 to 100. and then 100.
        std::snprintf(text, sizeof text, "%.6f", seconds);
        std::string t = text;
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
        return t;
    }

    std::string outDir_;
    // Not owned, and null when no view is wanted; it must outlive the sink.
    ViewSource* view_;
    // Kept between shots so that its storage can be reused.
    std::vector<std::uint8_t> rgb_;
    std::vector<Shot> shots_;
    std::size_t next_ = 0;
    bool cut_ = false;  // the show was stopped before its end
};

}  // namespace

std::string shotFileName(double seconds, const char* kind) {
    char name[64];
    // Rounds down to whole milliseconds; the addend keeps a product such as 1004.9999999999999
    // (from 1.005 s) at 1005.
    const auto ms = static_cast<unsigned long long>(std::floor(seconds * 1000.0 + 1e-6));
    // The kind is cut at 16 characters, so the name fits the buffer even with a 20-digit number.
    std::snprintf(name, sizeof name, "%.16s-%07llu.png", kind, ms);
    return name;
}

std::unique_ptr<Sink> makeShotSink(const std::vector<double>& seconds, std::string dir, ViewSource* view) {
    return std::make_unique<ShotSink>(seconds, std::move(dir), view);
}

}  // namespace host
