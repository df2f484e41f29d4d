// The outputs around the host that shows a run: `Fanout` wraps that host
// (none headless, the window, the page) and hands everything the machine
// gives to each output and then to it.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "host/present/problems.h"
#include "host/session/sink.h"
#include "host/session/stop_request.h"
#include "pc/host.h"

namespace host {

class Fanout final : public pc::Host {
public:
    // In front of a host that shows nothing, until `showOn`; when `stop` is
    // asked, the machine is switched off at the next moment of time.
    explicit Fanout(StopRequest stop = {}) : stop_(std::move(stop)) {}
    void showOn(pc::Host& inner) { inner_ = &inner; }

    void add(std::unique_ptr<Sink> sink);
    bool failed() const;
    // Begins every sink in the order they were added, up to the first that
    // fails; false then, with its problem in `problems`.
    bool begin(Problems& problems);
    // Finishes every sink once, the ones that may wait on another program
    // last, and adds their problems to `problems` in the order they were added.
    void finish(pc::Time end, Problems& problems);
    // Discards every sink's output instead (the show never started).
    void discard();

    void presentFrame(const pc::Frame& frame) override;
    void playAudio(std::span<const std::int16_t> frames, pc::AudioRate rate) override;
    pc::HostAnswer timePassed(pc::Time now) override;
    bool waiting() override { return inner_->waiting(); }
    bool tracing() const override { return tracing_ || inner_->tracing(); }
    void traceEvent(pc::Time t, std::string_view line) override;

private:
    StopRequest stop_;
    pc::Host nothing_;
    pc::Host* inner_ = &nothing_;
    std::vector<std::unique_ptr<Sink>> sinks_;
    bool tracing_ = false;
    bool finished_ = false;
    bool switchedOff_ = false;  // the show was stopped before its end
};

}  // namespace host
