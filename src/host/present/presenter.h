// The paced presenter: the show's waits, and the picture shown while it
// waits, the same for every host. It keeps the pacer and the frame store and
// runs the wait loop; a host hands it only its clock, its sleep, its input
// and its drawing (a PresentTarget), so the window and the page wait, choose
// and draw by one rule.
//
// The rule: at each wake the pacer takes its step first (virtual time as it
// is now, the sound as last reported), and the picture drawn is the frame
// being heard by that step, so the picture shown is the one being heard.
// Virtual time goes on once it leads what is heard by the pacer's lead (and
// the host's fill beyond it); until then the host sleeps until the sound
// needs more or the next picture is heard, whichever comes first.
#pragma once

#include <limits>

#include "host/present/frame_store.h"
#include "host/present/pacer.h"
#include "pc/host.h"

namespace host {

// What the presenter calls of a host.
class PresentTarget {
public:
    virtual ~PresentTarget() = default;
    // The host's steady clock, in real seconds.
    virtual double now() = 0;
    // Gives up the thread for `seconds` (0: only lets the host's loop run);
    // a host may wake earlier, for a present slot of its own.
    virtual void sleep(double seconds) = 0;
    // Takes the host's input (and, where the host asks its output, what the
    // output has played), so that the step that follows sees the output as
    // it is; false once the show is to stop waiting (the window closed).
    virtual bool poll() = 0;
    // The frame heard at virtual second `heard`, chosen at real second
    // `real`: the host draws it if it is another than it shows, or its
    // window needs drawing. `shown.picture` is null while none is kept.
    virtual void draw(double real, const FrameStore::Shown& shown, double heard) = 0;
};

// How a host waits, beyond the pacer's constants.
struct PresenterParams {
    // Virtual time goes on while the pacer's wait is at most this: a host
    // whose every wake costs much (a page) runs the show this much further
    // ahead each time, so that a wake runs a few retraces, not one.
    double fillSeconds = 0;
    // While the show runs on without waiting, the host still gets its
    // thread back at least this often.
    double yieldSeconds = std::numeric_limits<double>::infinity();
    // While pictures wait for the sound to begin (start()), the presenter
    // looks this often.
    double pollSeconds = 0.015;
};

class Presenter {
public:
    explicit Presenter(const PresenterParams& params = {}) : params_(params) {}

    // A run starts at real second `real`, with a pacer of `pacer`'s constants
    // and no frames kept. `waitForSound`: no picture is chosen until the
    // output has played some of the sound (the first would stand until the
    // sound reached the next).
    void start(double real, const PacerParams& pacer = {}, bool waitForSound = false);
    // The frame of a retrace, kept until it is heard.
    void add(const pc::Frame& frame) { frames_.add(frame); }
    // Virtual time has reached `virtualSeconds`: waits until it may go on,
    // drawing the pictures heard meanwhile, or until the target stops it.
    void wait(double virtualSeconds, PresentTarget& target);
    // Draws again what is heard as of the last step, for a host whose show
    // is kept waiting elsewhere (an output that blocks).
    void redraw(PresentTarget& target);
    // Forgets the frames (the run ended) and draws what is left: nothing.
    void clear(PresentTarget& target);
    // The sound will not play for this run: the real clock paces, and
    // pictures no longer wait for it.
    void soundLost();

    Pacer& pacer() { return pacer_; }
    const Pacer& pacer() const { return pacer_; }
    const FrameStore& frames() const { return frames_; }
    // The virtual second heard when the shown frame was chosen.
    double heard() const { return heard_; }

private:
    bool holding() const { return waitForSound_ && !pacer_.soundBegan(); }
    void choose(double real, double heard, PresentTarget& target);
    // Real seconds from the last choice until the next picture is heard.
    double untilNextPicture() const;

    PresenterParams params_;
    Pacer pacer_;
    FrameStore frames_;
    bool waitForSound_ = false;
    double heard_ = 0;
    double lastYield_ = 0;
};

}  // namespace host
