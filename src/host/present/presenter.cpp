/*
 * Holds virtual time back to what is heard. Each turn of wait() steps the pacer, hands the second
 * heard to choose(), then returns or sleeps. choose() keeps that second in heard_, which redraw()
 * and untilNextPicture() read later.
 */
#include "host/present/presenter.h"

#include <algorithm>

namespace host {

void Presenter::start(double real, const PacerParams& pacer, bool waitForSound) {
    pacer_ = Pacer(pacer);
    pacer_.start(real);
    frames_.clear();
    waitForSound_ = waitForSound;
    heard_ = 0;
    lastYield_ = real;
}

void Presenter::wait(double virtualSeconds, PresentTarget& target) {
    if (!target.poll()) return;
    for (;;) {
        const double real = target.now();
        const Pacer::Step step = pacer_.step(real, virtualSeconds);
        choose(real, step.showSeconds, target);
        const bool runOn = step.waitSeconds <= params_.fillSeconds;
        if (runOn && real - lastYield_ < params_.yieldSeconds) return;
        // A run-on that is due to yield sleeps 0 and returns. Otherwise the shorter wait wins:
        // with 0.020 s to wait and a picture due in 0.012 s, it sleeps 0.012 s and steps again.
        target.sleep(runOn ? 0 : std::min(step.waitSeconds, untilNextPicture()));
        lastYield_ = target.now();
        if (!target.poll() || runOn) return;
    }
}

void Presenter::redraw(PresentTarget& target) { choose(target.now(), heard_, target); }

void Presenter::clear(PresentTarget& target) {
    frames_.clear();
    redraw(target);
}

void Presenter::soundLost() {
    waitForSound_ = false;
    pacer_.soundLost();
}

void Presenter::choose(double real, double heard, PresentTarget& target) {
    if (holding()) return;
    heard_ = heard;
    target.draw(real, frames_.show(heard), heard);
}

double Presenter::untilNextPicture() const {
    if (holding()) return params_.pollSeconds;
    return std::max(0.0, frames_.nextChange() - heard_);
}

}  // namespace host
