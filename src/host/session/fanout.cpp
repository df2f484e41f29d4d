/*
 * Hands everything the machine gives to the sinks first and the inner host last, passing over
 * sinks that have failed. A failure or a stop request reaches the machine only through timePassed,
 * which answers power-off from then on. After begin and the show comes finish, or discard if the
 * show never started; whichever runs first sets finished_, so the sinks are completed or discarded
 * once.
 */
#include "host/session/fanout.h"

#include <algorithm>

namespace host {

void Fanout::add(std::unique_ptr<Sink> sink) {
    tracing_ = tracing_ || sink->wantsTrace();
    sinks_.push_back(std::move(sink));
}

bool Fanout::failed() const {
    return std::any_of(sinks_.begin(), sinks_.end(), [](const auto& s) { return s->failed(); });
}

bool Fanout::begin(Problems& problems) {
    for (auto& s : sinks_) {
        // Reads inner_ when called, so a showOn after begin still takes effect.
        s->waitWith([this] { return inner_->waiting(); });
        s->begin();
        if (s->failed()) {
            problems.add(s->problems());
            return false;
        }
    }
    return true;
}

void Fanout::finish(pc::Time end, Problems& problems) {
    // Taken before any sink finishes, so a failure while finishing does not count as a cut.
    const bool cut = failed() || switchedOff_;
    if (!finished_) {
        for (auto& s : sinks_)
            if (cut && !s->failed()) s->cutShort();
        for (const bool mayWait : {false, true})
            for (auto& s : sinks_)
                if (s->finishMayWait() == mayWait) s->finish(end);
    }
    for (auto& s : sinks_) problems.add(s->problems());
    finished_ = true;
}

void Fanout::discard() {
    if (!finished_)
        for (auto& s : sinks_) s->discard();
    finished_ = true;
}

void Fanout::presentFrame(const pc::Frame& frame) {
    for (auto& s : sinks_)
        if (!s->failed()) s->frame(frame);
    inner_->presentFrame(frame);
}

void Fanout::playAudio(std::span<const std::int16_t> frames, pc::AudioRate rate) {
    for (auto& s : sinks_)
        if (!s->failed()) s->audio(frames, rate);
    inner_->playAudio(frames, rate);
}

pc::HostAnswer Fanout::timePassed(pc::Time now) {
    if (failed() || stop_.asked()) switchedOff_ = true;
    if (switchedOff_) return {.powerOff = true};
    const pc::HostAnswer answer = inner_->timePassed(now);
    // Reached only while switchedOff_ is false, so this cannot clear an earlier stop.
    switchedOff_ = answer.powerOff;  // the window was closed
    return answer;
}

void Fanout::traceEvent(pc::Time t, std::string_view line) {
    for (auto& s : sinks_)
        if (s->wantsTrace() && !s->failed()) s->traceLine(t, line);
    if (inner_->tracing()) inner_->traceEvent(t, line);
}

}  // namespace host
