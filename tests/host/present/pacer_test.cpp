// The pacer and the frame store driven by a made-up world: a show that runs
// a retrace at a time whenever the pacer lets it, a sound output that plays
// what it was sent at its own pace, and a display that asks for a picture at
// every refresh. The world's clock is exact, so each case can say what is
// really heard at every moment and check the picture against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/present/frame_store.h"
#include "host/present/pacer.h"

namespace {

constexpr double kRetrace = 800.0 * 449 / 25175000;  // 70.086 Hz
constexpr double kTick = 0.00025;  // the world's step of real time
// How far the shown time may trail the sound beyond a retrace: a window sees
// its device's steps only when it looks, at its steps and refreshes.
constexpr double kSlack = 0.005;

// How the output tells the host what it has played.
enum class Reports : std::uint8_t {
    Queue,  // the host reads the device's queue at each step (a window): the count moves in device buffers
    Messages,  // the output posts its count now and then (a page's worklet), with an output latency
    None,  // no sound at all
};

// Something that happens to the world at real second `at`.
struct Event {
    enum Kind : std::uint8_t { None, Stall, Gap, Jump };
    Event() = default;
    Event(Kind k, double atSeconds, double forSeconds) : kind(k), at(atSeconds), seconds(forSeconds) {}
    Kind kind = None;
    double at = 0, seconds = 0;  // Stall, Gap: how long; Jump: how far the output's position moves (either way)
};

struct World {
    const char* name = "";
    double refreshHz = 60;
    Reports reports = Reports::Queue;
    double bufferSeconds = 1024.0 / 48000;  // the device takes sound in blocks of this (Queue)
    double latencySeconds = 0.04;  // from the output to the ear (Messages)
    double reportSeconds = 1024.0 / 48000;  // between two messages
    double rate = 1;  // seconds of sound the output plays per real second: its drift
    double startSeconds = 0;  // the real second the output begins to play (and to report)
    Event event{}, then{};  // at most two things happen
    double runSeconds = 20;
};

struct Outcome {
    std::vector<double> real, shown, heard;  // at each refresh: its time, the shown frame's time, the truth
    std::vector<std::uint64_t> retrace;  // the shown frame's retrace
    double dryFrom = -1;  // the first real second the output ran dry while it should have played
    double mostAhead = 0;  // the largest lead of the sound sent over what was played
    std::vector<double> virtualAt;  // virtual seconds at each whole real second
};

Outcome play(const World& w) {
    host::Pacer pacer;
    host::FrameStore store;
    std::vector<std::uint8_t> pixels(64000), dac(768);
    Outcome out;
    double virtualSeconds = 0, sent = 0;
    double played = 0;  // at the output, continuously
    double wakeAt = 0, nextRefresh = 0, nextReport = 0;
    std::uint64_t retraces = 0;
    const Event events[] = {w.event, w.then};
    const auto during = [&](Event::Kind kind, double t) {
        for (const Event& e : events)
            if (e.kind == kind && t >= e.at && t < e.at + e.seconds) return true;
        return false;
    };
    bool jumped[2] = {};
    pacer.start(0);
    for (double t = 0; t < w.runSeconds; t += kTick) {
        // The output plays on its own clock; through a gap in the host's
        // time (a tab in the background) it plays what it has and runs dry.
        if (w.reports != Reports::None && !during(Event::Stall, t) && t >= w.startSeconds) {
            if (played < sent)
                played = std::min(sent, played + kTick * w.rate);
            else if (t > 1 && !during(Event::Gap, t) && out.dryFrom < 0)
                out.dryFrom = t;
        }
        for (int i = 0; i < 2; ++i)
            if (events[i].kind == Event::Jump && !jumped[i] && t >= events[i].at) {
                played = std::clamp(played + events[i].seconds, 0.0, sent);
                jumped[i] = true;
            }
        out.mostAhead = t > 1 ? std::max(out.mostAhead, sent - played) : 0;
        if (out.virtualAt.size() <= static_cast<std::size_t>(t)) out.virtualAt.push_back(virtualSeconds);
        if (during(Event::Gap, t)) continue;  // the host is not called at all

        // What the host tells the pacer of the sound.
        const double taken = std::min(sent, (std::floor(played / w.bufferSeconds) + 1) * w.bufferSeconds);
        const auto report = [&] {
            if (w.reports == Reports::Queue) pacer.soundPlayed(t, played > 0 ? taken : 0, w.bufferSeconds);
        };
        if (w.reports == Reports::Messages && t >= nextReport && t >= w.startSeconds) {
            pacer.soundPlayed(t, played, w.latencySeconds);
            nextReport = t + w.reportSeconds;
        }
        if (t >= wakeAt) {
            for (int n = 0; n < 1000; ++n) {  // virtual time goes on until the pacer says wait
                report();
                const host::Pacer::Step step = pacer.step(t, virtualSeconds);
                if (step.waitSeconds > 0) {
                    wakeAt = t + step.waitSeconds;
                    break;
                }
                virtualSeconds = ++retraces * kRetrace;
                pixels[0] = static_cast<std::uint8_t>(retraces);
                pixels[1] = static_cast<std::uint8_t>(retraces >> 8);
                store.add({pixels, dac, 0x13, retraces, pc::secondsToTime(virtualSeconds)});
                if (w.reports != Reports::None) {
                    pacer.soundSent(kRetrace);
                    sent += kRetrace;
                }
            }
        }
        if (t >= nextRefresh) {
            report();
            const host::FrameStore::Shown& s = store.show(pacer.advanceTo(t));
            const double ear = w.reports == Reports::Messages ? w.latencySeconds : 0;
            out.real.push_back(t);
            out.shown.push_back(s.seconds);
            out.retrace.push_back(s.retrace);
            out.heard.push_back(w.reports == Reports::None ? t : played - ear);
            nextRefresh += 1 / w.refreshHz;
        }
    }
    return out;
}

// The shown retrace, refresh by refresh, advances by as many retraces as fit
// in a refresh, rounded down or up, never by fewer or more, and never goes
// back.
void expectSmooth(const World& w, const Outcome& o, double from, double to) {
    const double perRefresh = 1 / (kRetrace * w.refreshHz);
    for (std::size_t i = 1; i < o.real.size(); ++i) {
        if (o.real[i - 1] < from || o.real[i] >= to) continue;
        const double step = static_cast<double>(o.retrace[i]) - static_cast<double>(o.retrace[i - 1]);
        ASSERT_GE(step, std::floor(perRefresh)) << "at " << o.real[i];
        ASSERT_LE(step, std::ceil(perRefresh)) << "at " << o.real[i];
    }
}

// The picture is the one being heard: the newest frame heard, or the one
// before it, give or take `slack` for a device's steps.
void expectInStep(const Outcome& o, double from, double to, double slack) {
    const double tolerance = kRetrace + slack + 0.003;
    for (std::size_t i = 0; i < o.real.size(); ++i)
        if (o.real[i] >= from && o.real[i] < to) {
            ASSERT_NEAR(o.shown[i], o.heard[i], tolerance) << "at " << o.real[i];
        }
}

void expectSmoothAndInStep(const World& w, const Outcome& o, double from, double to, double slack) {
    expectSmooth(w, o, from, to);
    expectInStep(o, from, to, slack);
}

void expectNeverBack(const Outcome& o) {
    for (std::size_t i = 1; i < o.retrace.size(); ++i)
        ASSERT_GE(o.retrace[i], o.retrace[i - 1]) << "the picture went back at " << o.real[i];
}

// Steady worlds: the picture moves evenly with the sound, the sound never
// runs dry, and the show leads it by the lead, not more.
TEST(Pacer, KeepsThePictureWithTheSoundOnEveryDisplayAndDevice) {
    const double lead = host::PacerParams{}.leadSeconds;
    const World worlds[] = {
        {.name = "60 Hz, a window's device buffers", .refreshHz = 60},
        {.name = "144 Hz, a window's device buffers", .refreshHz = 144},
        {.name = "60 Hz, a page's worklet reports", .refreshHz = 60, .reports = Reports::Messages},
        {.name = "144 Hz, a page's worklet reports", .refreshHz = 144, .reports = Reports::Messages},
        {.name = "75 Hz, large device buffers", .refreshHz = 75, .bufferSeconds = 4096.0 / 48000},
        {.name = "a device 0.5% fast", .refreshHz = 60, .rate = 1.005},
        {.name = "a device 0.5% slow", .refreshHz = 60, .rate = 0.995},
        {.name = "a page's output 0.3% fast", .refreshHz = 144, .reports = Reports::Messages, .rate = 1.003},
    };
    for (const World& w : worlds) {
        SCOPED_TRACE(w.name);
        const Outcome o = play(w);
        expectSmoothAndInStep(w, o, 3, w.runSeconds, kSlack);
        EXPECT_LT(o.dryFrom, 0) << "the sound ran dry at " << o.dryFrom;
        EXPECT_LT(o.mostAhead, lead + 2 * w.bufferSeconds + 2 * kRetrace);
    }
}

// Without sound the real clock paces: a retrace for every 14.3 ms.
TEST(Pacer, WithoutSoundTheRealClockPaces) {
    const World w{.name = "no sound", .reports = Reports::None};
    const Outcome o = play(w);
    expectSmoothAndInStep(w, o, 1, w.runSeconds, kSlack);
    EXPECT_NEAR(o.virtualAt.back(), 19, 0.05);
}

// A late tab: the host is not called for 10 s while the output plays out
// what it had. Afterwards the show goes on from where it stood, at the real
// pace, and the picture is back with the sound at once.
TEST(Pacer, ALateTabResumesWhereItStoodWithoutRacing) {
    for (const Reports r : {Reports::Messages, Reports::Queue, Reports::None}) {
        World w{.name = "a late tab", .reports = r};
        w.event = {Event::Gap, 5, 10};
        SCOPED_TRACE(static_cast<int>(r));
        const Outcome o = play(w);
        const double stood = o.virtualAt[5];
        EXPECT_LT(o.virtualAt[16] - stood, 1.5) << "one real second after the gap, little more than a second on";
        EXPECT_GT(o.virtualAt[19] - o.virtualAt[16], 2.9) << "and then at the real pace";
        EXPECT_LT(o.virtualAt[19] - o.virtualAt[16], 3.1);
        expectNeverBack(o);
        expectSmooth(w, o, 15.5, w.runSeconds);
        if (r != Reports::None) expectInStep(o, 15.5, w.runSeconds, kSlack);
    }
}

// A stalled output (a device that stops taking sound for 3 s): after a
// moment the real clock paces and the show goes on instead of standing
// still; when the output plays again, the picture waits for the sound and
// then is back in step with it, and it never runs backwards.
TEST(Pacer, AStalledOutputHandsOverToTheRealClockAndBack) {
    for (const Reports r : {Reports::Queue, Reports::Messages}) {
        World w{.name = "a stalled output", .reports = r};
        w.event = {Event::Stall, 5, 3};
        SCOPED_TRACE(static_cast<int>(r));
        const Outcome o = play(w);
        const double stall = host::PacerParams{}.stallSeconds;
        EXPECT_GT(o.virtualAt[8] - o.virtualAt[5], 3 - stall - 0.3) << "the show went on through the stall";
        expectNeverBack(o);
        expectSmoothAndInStep(w, o, 12.5, w.runSeconds, kSlack);
    }
}

// An output that closes hands over to the real clock at once, not after a
// stall; a report brings it back. No answer waits longer than the longest
// wait, however far ahead the sound is.
TEST(Pacer, ALostOutputHandsOverAtOnceAndNoWaitIsLong) {
    const host::PacerParams params;
    host::Pacer pacer;
    pacer.start(10);
    pacer.soundSent(1.0);
    pacer.soundPlayed(10.2, 0.2, 0.02);
    host::Pacer::Step s = pacer.step(10.2, 1.0);
    EXPECT_TRUE(s.soundPaces);
    EXPECT_EQ(s.waitSeconds, params.longestWaitSeconds) << "0.8 s queued, 0.7 s beyond the lead";
    pacer.soundLost();
    s = pacer.step(10.21, 1.0);
    EXPECT_FALSE(s.soundPaces);
    EXPECT_GT(s.waitSeconds, 0) << "the real clock paces from where the sound was";
    pacer.soundPlayed(10.3, 0.3, 0.02);
    EXPECT_TRUE(pacer.step(10.3, 1.0).soundPaces);
}

// An output that takes a moment to start is waited for, so the show does
// not run ahead of it; one that takes long is not, and the picture holds for
// the sound once it plays.
TEST(Pacer, AnOutputStartingLateIsWaitedForAWhile) {
    for (const Reports r : {Reports::Queue, Reports::Messages}) {
        SCOPED_TRACE(static_cast<int>(r));
        const World soon{.name = "0.3 s late", .reports = r, .startSeconds = 0.3};
        const Outcome a = play(soon);
        EXPECT_LT(a.virtualAt[1], 0.85) << "the show waited for the output";
        EXPECT_LT(a.dryFrom, 0) << "the sound ran dry at " << a.dryFrom;
        expectSmoothAndInStep(soon, a, 1, soon.runSeconds, kSlack);
        const World late{.name = "2 s late", .reports = r, .startSeconds = 2};
        const Outcome b = play(late);
        EXPECT_GT(b.virtualAt[2], 1.3) << "the real clock paced while there was no sound";
        expectNeverBack(b);
        expectSmoothAndInStep(late, b, 4, late.runSeconds, kSlack);
    }
}

// The output's position jumps: forward (after a stall it drops what was
// queued meanwhile, to play the present) or back (it plays again what it had
// played). The shown time follows at once, the picture never rewinds, and it
// is back with the sound as soon as there are frames for what is heard.
TEST(Pacer, TheSoundClockJumpingEitherWayIsFollowedAtOnce) {
    struct Case {
        const char* name;
        Reports reports;
        double jump;
    };
    const Case cases[] = {
        {"a window's device drops its queue", Reports::Queue, 5},
        {"a page's worklet drops its ring", Reports::Messages, 5},
        {"a window's device steps back", Reports::Queue, -0.6},
        {"a page's worklet steps back", Reports::Messages, -0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w{.name = c.name, .reports = c.reports};
        if (c.jump > 0) w.event = {Event::Stall, 3, 3};
        w.then = {Event::Jump, 6, c.jump};
        const Outcome o = play(w);
        expectNeverBack(o);
        if (c.jump > 0) {
            // Seconds of sound skipped are taken at once; what is left, the
            // output's latency, is eased away.
            expectInStep(o, 6.15, w.runSeconds, 0.05);
            expectSmoothAndInStep(w, o, 7.5, w.runSeconds, kSlack);
        } else {
            expectSmoothAndInStep(w, o, 6 - c.jump + 0.05, w.runSeconds, kSlack);
        }
        if (c.jump < 0) {
            // A step back holds the picture, ahead of the replayed sound, instead of showing old frames.
            expectSmoothAndInStep(w, o, 3, 6, kSlack);
            for (std::size_t i = 0; i < o.real.size(); ++i) {
                if (o.real[i] > 6.01 && o.real[i] < 6 - c.jump - 0.05) {
                    ASSERT_GT(o.shown[i], o.heard[i]) << "at " << o.real[i];
                }
            }
        }
    }
}

// An output that takes its first blocks a while after the show began (a
// page's worklet whose sound server wakes up): until it has played some of
// the sound nothing of the show is heard, so the shown time stays at or
// before the start, and it then runs with the sound without a step back
// (which would hold the picture as long as the step).
TEST(Pacer, NothingIsShownBeforeTheSoundBeginsAndNothingStepsBack) {
    host::Pacer pacer;
    const double start = 100, begins = 0.2, latency = 0.04;
    pacer.start(start);
    double virtualSeconds = 0, last = -1;
    for (double real = start; real < start + 1; real += 0.001) {
        const double played = std::max(0.0, real - start - begins);
        pacer.soundPlayed(real, std::min(played, virtualSeconds), latency);
        const host::Pacer::Step step = pacer.step(real, virtualSeconds);
        if (step.waitSeconds <= 0) {
            pacer.soundSent(kRetrace);
            virtualSeconds += kRetrace;
        }
        const double shown = pacer.advanceTo(real);
        if (played == 0) {
            EXPECT_LE(shown, 0.0) << "shown " << shown << " s at " << real - start << " s, before any sound";
        }
        EXPECT_GE(shown, last - 1e-9) << "stepped back at " << real - start << " s";
        last = shown;
    }
    EXPECT_NEAR(last, 1 - begins - latency, 0.03);
}

}  // namespace
