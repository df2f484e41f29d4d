#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "pc/time.h"

namespace {

using pc::PeriodicClock;
using pc::Time;
using pc::Wide;

// The sources the machine steps: the retrace (with its length), the interval
// timer at its shortest, the show's and its longest divisor, and the card at
// its fewest, the song's and its most voices.
struct Source {
    const char* name;
    std::uint64_t periodNum;
    std::uint64_t periodDen;
    std::uint64_t lengthNum;
};
constexpr Source kSources[] = {
    {"retrace", 800 * 449, 25'175'000, 1600},
    {"timer 1", 1, 1'193'182, 0},
    {"timer 6627", 6627, 1'193'182, 0},
    {"timer 65536", 65536, 1'193'182, 0},
    {"card 14", 14, 617'400, 0},
    {"card 20", 20, 617'400, 0},
    {"card 32", 32, 617'400, 0},
};

// What the clock must say at t, computed with the wide division.
void expectAt(const PeriodicClock& c, const Source& s, Time t) {
    const std::uint64_t n = pc::periodicEventsUntil(c.origin(), t, s.periodNum, s.periodDen);
    ASSERT_EQ(c.count(), n) << "at " << t;
    ASSERT_EQ(c.next(), pc::periodicEventTime(c.origin(), n + 1, s.periodNum, s.periodDen)) << "at " << t;
    const Wide ps = (static_cast<Wide>(n) * s.periodNum + s.lengthNum) * pc::kTimeUnitsPerSecond;
    ASSERT_EQ(c.end(), c.origin() + static_cast<Time>((ps + s.periodDen - 1) / s.periodDen)) << "at " << t;
}

TEST(PeriodicClock, StepsOntoEveryEventExactlyAsTheDivisionPutsIt) {
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.name);
        PeriodicClock c(12'345, s.periodNum, s.periodDen, s.lengthNum);
        expectAt(c, s, 12'345);
        for (int i = 0; i < 20'000; ++i) {
            const Time next = c.next();
            c.advanceTo(next - 1);
            expectAt(c, s, next - 1);
            c.advanceTo(next);  // the event itself counts
            expectAt(c, s, next);
        }
    }
}

// Walks of random steps: within an event, across a few, leaps of hours and
// days up to 150 days (2^64 ps is 213), and back in time now and then.
TEST(PeriodicClock, MatchesTheDivisionOverLongSpansLeapsAndStepsBack) {
    std::mt19937_64 random(32);
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.name);
        const Time origin = pc::secondsToTime(0.25) + 7;
        const Time last = pc::secondsToTime(150.0 * 86'400);
        PeriodicClock c(origin, s.periodNum, s.periodDen, s.lengthNum);
        Time t = 0;
        const std::vector<Time> spans = {1'000,
                                         100'000'000,
                                         20'000'000'000,
                                         pc::secondsToTime(3'600),
                                         pc::secondsToTime(86'400),
                                         pc::secondsToTime(30 * 86'400)};
        Time furthest = 0;
        for (int i = 0; i < 40'000; ++i) {
            const Time span = spans[random() % spans.size()];
            if (random() % 16 == 0) {
                t -= std::min<Time>(t, random() % span);
            } else {
                t += random() % span;
            }
            if (t > last) t = random() % last;
            furthest = std::max(furthest, t);
            c.advanceTo(t);
            expectAt(c, s, t);
        }
        EXPECT_GE(furthest, pc::secondsToTime(140.0 * 86'400));
    }
}

TEST(PeriodicClock, BeforeItsOriginNothingHasHappened) {
    PeriodicClock c(pc::secondsToTime(2.0), 20, 617'400);
    c.advanceTo(pc::secondsToTime(3.0));
    c.advanceTo(pc::secondsToTime(1.0));
    EXPECT_EQ(c.count(), 0u);
    EXPECT_EQ(c.next(), pc::periodicEventTime(pc::secondsToTime(2.0), 1, 20, 617'400));
}

}  // namespace
