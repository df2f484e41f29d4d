// How the window's real time meets the show's virtual time, with no SDL in
// it so it can be tried with made-up clocks.
//
// ShowClock maps real seconds to the virtual second being heard now. With
// sound it follows the audio device, the master clock, whose position moves
// in steps of a device buffer; the clock runs at the real clock's pace and
// eases towards those steps, so pictures chosen by it advance evenly.
// Without sound it is the real clock, rebased when the show falls behind.
//
// PresentSlots are the moments a picture may be shown: one per refresh of
// the display. Where a present blocks until the vertical blank, the slots
// lock onto the blanks it reveals; where it does not, they are a fixed grid.
#pragma once

namespace host {

class ShowClock {
public:
    // Virtual seconds heard at real time `real`.
    double at(double real) const { return real + offset_; }
    // Starts the clock: virtual time `virtualSeconds` is heard at `real`.
    void start(double real, double virtualSeconds);
    // The audio device has played up to `heard` virtual seconds at `real`.
    void follow(double real, double heard);
    // Without sound: the show has only reached `virtualSeconds`; a show that
    // fell far behind (a busy machine, a dragged window) resumes from there
    // instead of racing to catch up.
    void notBehind(double real, double virtualSeconds);

    static constexpr double kSnapSeconds = 0.1;  // an error this large is a jump, not drift
    static constexpr double kEaseSeconds = 0.5;  // time constant of the easing
    static constexpr double kBehindSeconds = 0.25;

private:
    double offset_ = 0;
    double lastReal_ = 0;
    bool started_ = false;
};

class PresentSlots {
public:
    explicit PresentSlots(double periodSeconds = 1.0 / 60) : period_(periodSeconds) {}
    double period() const { return period_; }
    double next() const { return next_; }
    bool due(double real) const { return real >= next_; }
    // A present ran from `began` to `ended`.
    void presented(double began, double ended);
    // Nothing needed showing at this slot.
    void skipped(double real);

private:
    double period_;
    double next_ = 0;
};

}  // namespace host
