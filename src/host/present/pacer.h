// How real time meets the show's virtual time, with no SDL and no browser in
// it, so it can be driven by made-up clocks in tests.
//
// The sound output is the master clock. The pacer learns how much sound the
// show has handed to the output and how much of it the output has played;
// from that it answers two questions: which virtual second is being heard
// now (the picture to show), and how long to wait before virtual time may go
// on (so that virtual time leads what is heard by the lead and no more).
// Without sound, or while the output has stopped taking sound, the real
// clock paces the show, and a show that fell behind resumes from where it is
// instead of racing to catch up.
//
// All times are seconds: real seconds on any steady clock the host has,
// virtual seconds of the show.
//
// The presenter (presenter.h) runs it for every host: at each wake it takes
// a step with the virtual time reached, draws the frame that step says is
// heard, and sleeps the step's wait or until the next picture is heard. The
// hosts feed it the sound: the window calls soundSent() for the bytes it
// queues and, as it polls, soundPlayed(now, sent - queued, device buffer)
// with SDL's queue size; the page calls soundSent() as the card's output is
// posted to the audio worklet, and soundPlayed(report time, played / rate,
// the context's output latency) at each of the worklet's reports, with the
// report's own time, as the pacer runs the count on between reports.
#pragma once

#include <limits>

namespace host {

// The pacer's constants, one set for every host but for the lead, which the page sets longer.
struct PacerParams {
    // How far the sound queued may run ahead of what the output has played
    // (beyond its own latency). It must outlast the longest the host's
    // thread may be kept from feeding the output: 0.1 s for a window; the
    // page, whose main thread stalls for garbage collection, layout and the
    // browser's other work, sets twice that (web_host.cpp).
    double leadSeconds = 0.1;
    // Played sound that has not moved for this long: the output has stalled
    // (a device that stopped, a page whose sound was suspended), and the real
    // clock takes over. An output that has not played yet is waited for as
    // long from its first sound.
    double stallSeconds = 0.5;
    // Without sound: a show further behind the real clock than this resumes
    // from where it is.
    double behindSeconds = 0.25;
    // The shown time follows the sound's steps smoothly: an error larger than
    // snapSeconds is a jump and taken at once, a smaller one is eased away
    // with this time constant.
    double snapSeconds = 0.1;
    double easeSeconds = 0.5;
    // No answer to wait longer than this, so a host looks at its input and
    // window between waits.
    double longestWaitSeconds = 0.1;
};

// Real seconds to the virtual second being heard: the real clock plus an
// offset, eased towards the steps of a sound clock.
class ShowClock {
public:
    ShowClock() = default;
    explicit ShowClock(const PacerParams& params) : snap_(params.snapSeconds), ease_(params.easeSeconds) {}
    // Virtual seconds heard at real time `real`.
    double at(double real) const { return real + offset_; }
    // Starts the clock: virtual time `virtualSeconds` is heard at `real`.
    void start(double real, double virtualSeconds);
    // The output has played up to `heard` virtual seconds at `real`.
    void follow(double real, double heard);
    // Without sound: the show has only reached `virtualSeconds`; a clock more
    // than `behind` seconds ahead of it starts again from there.
    void notBehind(double real, double virtualSeconds, double behind);

private:
    double snap_ = PacerParams{}.snapSeconds, ease_ = PacerParams{}.easeSeconds;
    double offset_ = 0;
    double lastReal_ = 0;
    bool started_ = false;
};

class Pacer {
public:
    explicit Pacer(const PacerParams& params = {});

    // The show starts (or starts again) at real second `real`, virtual time 0.
    void start(double real);
    // The show has handed `seconds` more of sound to the output.
    void soundSent(double seconds);
    // The output's report, made at real second `real`: `playedSeconds` of the
    // sound sent have been taken by the output since the start, and
    // `latencySeconds` more lie between it and the ear (a device's buffer, a
    // browser's output latency). The count moves in steps (a device's
    // buffer, a report's worth); after each move it is taken to run on at
    // the real clock's pace for as long as the move was, never past what was
    // sent, so that the shown time moves evenly between the steps.
    void soundPlayed(double real, double playedSeconds, double latencySeconds);
    // There is no sound output any more (it closed, or was never there): the
    // real clock paces from now on, until the next report.
    void soundLost();

    struct Step {
        double showSeconds = 0;  // the virtual second heard now: the picture to show
        double waitSeconds = 0;  // > 0: wait this long, then ask again; else virtual time goes on
        bool soundPaces = false;  // the output's clock paces; else the real clock
    };
    // Virtual time has reached `virtualSeconds` at real second `real`.
    Step step(double real, double virtualSeconds);
    // Moves the show's clock on to real second `real` and returns the
    // virtual second heard then, for a host that draws on a beat of its own
    // between steps (the page, as it wakes from its sleeps).
    double advanceTo(double real);
    // Whether the output's clock paces the show at `real` (else the real
    // clock), for a host that tells its user whether the sound is heard.
    bool soundPaces(double real) const;
    // Whether the output has played some of the sound since the start: until
    // then nothing of the show has been heard.
    bool soundBegan() const { return played_ > 0; }

private:
    double queuedSeconds(double real) const;  // sent, not yet taken by the output
    void follow(double real);

    PacerParams params_;
    ShowClock clock_;
    double virtual_ = 0;
    double sent_ = 0;
    double played_ = 0, latency_ = 0;
    double progressAt_ = -std::numeric_limits<double>::infinity();  // real second the count last moved
    bool heardSome_ = false;  // the output has played some of the sound since the start
    double runOn_ = 0;  // how long it may be taken to run on after that: its last move
    static constexpr double kLongestRunOnSeconds = 0.1;  // a jump is not a step to run on from
    bool reported_ = false;  // the output has said what it played
    bool lost_ = false;  // soundLost() since the last report
};

}  // namespace host
