#include "host/present/pacer.h"

#include <algorithm>
#include <cmath>

namespace host {

void ShowClock::start(double real, double virtualSeconds) {
    offset_ = virtualSeconds - real;
    lastReal_ = real;
    started_ = true;
}

void ShowClock::follow(double real, double heard) {
    if (!started_) return start(real, heard);
    const double error = heard - at(real);
    const double dt = std::max(0.0, real - lastReal_);
    lastReal_ = real;
    if (std::fabs(error) > snap_)
        offset_ += error;
    else
        offset_ += error * std::min(1.0, dt / ease_);
}

void ShowClock::notBehind(double real, double virtualSeconds, double behind) {
    if (!started_) return start(real, virtualSeconds);
    lastReal_ = real;
    if (at(real) - virtualSeconds > behind) offset_ = virtualSeconds - real;
}

Pacer::Pacer(const PacerParams& params) : params_(params), clock_(params) {}

void Pacer::start(double real) {
    *this = Pacer(params_);
    clock_.start(real, 0);
}

void Pacer::soundSent(double seconds) { sent_ += std::max(0.0, seconds); }

void Pacer::soundPlayed(double real, double playedSeconds, double latencySeconds) {
    // The count moved (either way): the output is alive, and the size of the
    // move is how far it may be taken to run on until the next.
    if (!reported_ || playedSeconds != played_) {
        if (reported_) runOn_ = std::clamp(std::fabs(playedSeconds - played_), 0.0, kLongestRunOnSeconds);
        progressAt_ = real;
        played_ = playedSeconds;
    }
    reported_ = true;
    lost_ = false;
    latency_ = std::max(0.0, latencySeconds);
}

void Pacer::soundLost() {
    lost_ = true;
    reported_ = false;
    runOn_ = 0;
}

bool Pacer::soundPaces(double real) const { return !lost_ && sent_ > 0 && real - progressAt_ < params_.stallSeconds; }

double Pacer::queuedSeconds(double real) const {
    const double played = std::min(sent_, played_ + std::clamp(real - progressAt_, 0.0, runOn_));
    return std::max(0.0, sent_ - played);
}

void Pacer::follow(double real) {
    if (soundPaces(real)) {
        const double heard = virtual_ - queuedSeconds(real) - latency_;
        // Until the output has played some of the sound, nothing of the show
        // has been heard: the clock stays with the sound's time instead of
        // running on from the start, so that it never has to step back (and
        // hold the picture) when the sound begins.
        if (heardSome_) {
            clock_.follow(real, heard);
        } else {
            clock_.start(real, heard);
            heardSome_ = soundBegan();
        }
    } else
        clock_.notBehind(real, virtual_, params_.behindSeconds);
}

Pacer::Step Pacer::step(double real, double virtualSeconds) {
    virtual_ = virtualSeconds;
    // An output sent its first sound is waited for as if it had just played
    // some: the show does not run ahead of an output that takes a moment to
    // start, and goes on without one that never does.
    if (sent_ > 0 && !reported_ && !lost_ && !std::isfinite(progressAt_)) progressAt_ = real;
    follow(real);
    Step s;
    s.soundPaces = soundPaces(real);
    s.showSeconds = clock_.at(real);
    const double wait = s.soundPaces ? queuedSeconds(real) - params_.leadSeconds : virtualSeconds - s.showSeconds;
    s.waitSeconds = std::min(wait, params_.longestWaitSeconds);
    return s;
}

double Pacer::advanceTo(double real) {
    follow(real);
    return clock_.at(real);
}

}  // namespace host
