// The paced presenter driven by a made-up host: a clock that moves only when
// the presenter sleeps, a sound output that plays what it was sent at the
// real clock's pace from a given second, and a record of every draw. No real
// time passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/present/presenter.h"

namespace {

constexpr double kRetrace = 800.0 * 449 / 25175000;  // 70.086 Hz

struct Draw {
    double real = 0, seconds = -1, heard = 0, played = 0;  // played: the output's truth at the draw
    std::uint64_t retrace = 0;
};

class FakeHost : public host::PresentTarget {
public:
    explicit FakeHost(host::Presenter& presenter) : presenter_(presenter) {}

    double now() override { return clock; }
    // In whole milliseconds, as the hosts' timers sleep.
    void sleep(double seconds) override {
        EXPECT_GE(seconds, 0);
        sleeps.push_back(seconds);
        clock += std::ceil(seconds * 1000) / 1000;
    }
    bool poll() override {
        ++polls;
        if (withSound && clock >= soundFrom) presenter_.pacer().soundPlayed(clock, played(), 0);
        return !stopped;
    }
    void draw(double real, const host::FrameStore::Shown& s, double heard) override {
        draws.push_back({real, s.picture ? s.seconds : -1, heard, played(), s.retrace});
    }

    // What the output has played by now of what it was sent.
    double played() const { return withSound ? std::clamp(clock - soundFrom, 0.0, sent) : 0; }

    // The show: a retrace at a time, each with its frame (and its sound), and
    // a wait after each, until `untilSeconds` of virtual time.
    void run(double untilSeconds) {
        for (std::uint64_t r = retraces + 1; r * kRetrace <= untilSeconds; ++r) {
            retraces = r;
            pc::Frame f;
            std::vector<std::uint8_t> pixels(pc::Frame::kPixelBytes, static_cast<std::uint8_t>(r)), dac(768);
            f.pixels = pixels;
            f.dac = dac;
            f.videoMode = 0x13;
            f.retrace = r;
            f.time = pc::secondsToTime(r * kRetrace);
            presenter_.add(f);
            if (withSound) {
                presenter_.pacer().soundSent(kRetrace);
                sent += kRetrace;
            }
            presenter_.wait(r * kRetrace, *this);
        }
    }

    double clock = 0;
    bool withSound = false;
    double soundFrom = 0;
    bool stopped = false;
    double sent = 0;
    std::uint64_t retraces = 0;
    int polls = 0;
    std::vector<double> sleeps;
    std::vector<Draw> draws;

private:
    host::Presenter& presenter_;
};

// Without sound the real clock paces: the show keeps level with it, and each
// picture is drawn as its time comes, not up to a longest wait later.
TEST(Presenter, WithoutSoundDrawsEachPictureAsItsTimeComes) {
    host::Presenter presenter;
    FakeHost h(presenter);
    presenter.start(0);
    h.run(3);
    EXPECT_NEAR(h.clock, 3, kRetrace);
    ASSERT_FALSE(h.draws.empty());
    std::uint64_t last = 0;
    for (const Draw& d : h.draws) {
        if (d.heard < kRetrace) continue;  // the first frame stands in until it is due
        ASSERT_LE(d.seconds, d.heard + 1e-9) << "a picture drawn before its time, at " << d.real;
        ASSERT_GT(d.seconds, d.heard - kRetrace - 1e-9) << "a picture drawn late, at " << d.real;
        ASSERT_GE(d.retrace, last) << "the picture went back at " << d.real;
        last = d.retrace;
    }
    EXPECT_GE(last, h.retraces - 8) << "the pictures did not keep up with the show";
}

// With sound, the picture drawn is the one being heard: the step that
// chooses it has seen the virtual time and the sound of the retrace just
// run, so it lies within a retrace of what the output has played; and a
// window's pictures, which do not wait for the sound, stand at its start
// until it plays (a step before the sound's would choose a retrace early).
TEST(Presenter, WithSoundDrawsThePictureBeingHeard) {
    struct Case {
        const char* name;
        bool waitForSound;
        double soundFrom;
    };
    for (const Case& c :
         {Case{"a page's, waiting for the sound", true, 0}, Case{"a window's, sound late", false, 0.3}}) {
        SCOPED_TRACE(c.name);
        host::Presenter presenter;
        FakeHost h(presenter);
        h.withSound = true;
        h.soundFrom = c.soundFrom;
        presenter.start(0, {}, c.waitForSound);
        h.run(4);
        std::size_t checked = 0;
        for (const Draw& d : h.draws) {
            if (d.real >= c.soundFrom && d.real < c.soundFrom + 1) continue;  // the clock settles on the sound
            ASSERT_NEAR(d.heard, d.played, 0.002) << "at " << d.real;
            if (d.played < kRetrace) continue;  // the first frame stands in until it is due
            ASSERT_LE(d.seconds, d.played + 0.002) << "at " << d.real;
            ASSERT_GT(d.seconds, d.played - kRetrace - 0.002) << "at " << d.real;
            ++checked;
        }
        EXPECT_GT(checked, 100u);
        EXPECT_LT(h.sent - h.played(), host::PacerParams{}.leadSeconds + 2 * kRetrace) << "the show ran too far ahead";
    }
}

// Pictures that wait for the sound: none is drawn before the output has
// played some of it, and meanwhile the presenter looks every poll period.
TEST(Presenter, PicturesWaitForTheSoundToBegin) {
    host::Presenter presenter({.pollSeconds = 0.015});
    FakeHost h(presenter);
    h.withSound = true;
    h.soundFrom = 0.3;
    presenter.start(0, {}, true);
    h.run(1);
    ASSERT_FALSE(h.draws.empty());
    EXPECT_GE(h.draws.front().real, 0.3);
    for (const double s : h.sleeps) {
        if (h.clock >= 0.3) break;
        EXPECT_LE(s, 0.015 + 1e-12);
    }
}

// A host whose wakes cost much runs on without sleeping while the show
// leads by no more than its fill, yet gets its thread back (a sleep of 0)
// once the yield period has passed; a show further ahead sleeps until the
// real clock reaches it.
TEST(Presenter, FillsAheadAndYieldsWhileItRunsOn) {
    host::Presenter presenter({.fillSeconds = 0.03, .yieldSeconds = 0.02});
    FakeHost h(presenter);
    presenter.start(0);
    presenter.wait(0.02, h);
    EXPECT_TRUE(h.sleeps.empty());
    h.clock = 0.025;  // the host's own work
    presenter.wait(0.05, h);
    EXPECT_EQ(h.sleeps, std::vector<double>{0});
    presenter.wait(0.2, h);
    EXPECT_NEAR(h.clock, 0.2, 0.002);  // in whole milliseconds
}

// A host that is to stop waiting (its window closed) gets control back at
// once, without a sleep or a draw.
TEST(Presenter, StopsWaitingWhenTheHostSaysSo) {
    host::Presenter presenter;
    FakeHost h(presenter);
    presenter.start(0);
    h.stopped = true;
    presenter.wait(5, h);
    EXPECT_TRUE(h.sleeps.empty());
    EXPECT_TRUE(h.draws.empty());
    EXPECT_EQ(h.clock, 0);
}

}  // namespace
