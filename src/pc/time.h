// Virtual time of the emulated PC.
//
// One clock drives every device: a 64-bit count of picoseconds since power-on.
// Periodic sources (the interval timer, the vertical retrace, the sound card's
// output frames) compute the time of their n-th event from n with exact integer
// arithmetic, so nothing drifts however long the machine runs.
#pragma once

#include <cstdint>

namespace pc {

using Time = std::uint64_t;  // picoseconds since power-on

inline constexpr Time kTimeUnitsPerSecond = 1'000'000'000'000ULL;

__extension__ typedef unsigned __int128 Wide;

// Time of the n-th event (n >= 0) of a source whose events are `periodNum /
// periodDen` seconds apart, counted from `origin`. Rounded up, so the event
// never appears before its exact rational time.
constexpr Time periodicEventTime(Time origin, std::uint64_t n, std::uint64_t periodNum, std::uint64_t periodDen) {
    const Wide num = static_cast<Wide>(n) * periodNum * kTimeUnitsPerSecond;
    return origin + static_cast<Time>((num + periodDen - 1) / periodDen);
}

// Number of events n >= 1 of the same source that lie at or before `t`, i.e.
// the index of the last event that has happened (0 when none has).
constexpr std::uint64_t periodicEventsUntil(Time origin, Time t, std::uint64_t periodNum, std::uint64_t periodDen) {
    if (t < origin) return 0;
    const Wide elapsed = static_cast<Wide>(t - origin) * periodDen;
    return static_cast<std::uint64_t>(elapsed / (static_cast<Wide>(periodNum) * kTimeUnitsPerSecond));
}

// The events of one periodic source counted as time passes, each the time
// `periodicEventTime` gives it, found without a wide division: n * periodNum
// * 10^12 is kept as quotient and remainder of periodDen, and each event adds
// the period's own quotient and remainder. A source whose events last a while
// (the retrace) also has the end of its current event, `lengthNum / periodDen`
// seconds after its start, rounded up likewise. A port read or a wait that
// passes no event costs one comparison; one that passes a few costs a step
// each; a long jump costs two 64-bit divisions; only going back in time costs
// the wide division, once.
//
// periodNum and lengthNum up to 18,000,000 (their picoseconds fit 64 bits),
// periodDen below 2^32.
class PeriodicClock {
public:
    PeriodicClock(Time origin, std::uint64_t periodNum, std::uint64_t periodDen, std::uint64_t lengthNum = 0)
        : origin_(origin), den_(periodDen), period_(split(periodNum)), length_(split(lengthNum)) {
        settle();
    }

    Time origin() const { return origin_; }
    // The events n >= 1 at or before the time last given (0 when none has).
    std::uint64_t count() const { return n_; }
    // When event count() + 1 begins.
    Time next() const { return next_; }
    // When event count() ends (for count() = 0, `lengthNum` after the origin).
    Time end() const { return end_; }

    // count() becomes the number of events at or before t.
    void advanceTo(Time t) {
        if (t >= next_) {
            step();
            if (t >= next_) leap(t);
        } else if (t < last_) {
            seek(periodicEventsUntil(origin_, t, period_.num, den_));
        }
    }
    // The next event has happened.
    void step() {
        ++n_;
        at_ = add(at_, period_);
        settle();
    }

private:
    // A number of picoseconds times periodDen, as quotient and remainder of periodDen.
    struct Split {
        std::uint64_t num = 0;  // the numerator it was made from
        std::uint64_t q = 0;
        std::uint64_t r = 0;
    };

    Split split(std::uint64_t num) const {
        const std::uint64_t ps = num * kTimeUnitsPerSecond;
        return {num, ps / den_, ps % den_};
    }
    Split add(Split a, const Split& b) const {
        a.q += b.q;
        a.r += b.r;
        if (a.r >= den_) {
            a.r -= den_;
            ++a.q;
        }
        return a;
    }
    Time rounded(const Split& s) const { return origin_ + s.q + (s.r != 0); }
    void settle() {
        last_ = rounded(at_);
        next_ = rounded(add(at_, period_));
        end_ = rounded(add(at_, length_));
    }
    // Several events have passed: leaps over as many as certainly lie at or
    // before t (no period is longer than its quotient + 1 picoseconds), two
    // or three times, each leap leaving a fraction of what was left; one
    // beyond 2^32 events is counted with the wide division instead.
    void leap(Time t) {
        while (t >= next_) {
            const std::uint64_t m = 1 + (t - next_) / (period_.q + 1);
            if (m >= (1ULL << 32)) return seek(periodicEventsUntil(origin_, t, period_.num, den_));
            const std::uint64_t r = at_.r + m * period_.r;
            n_ += m;
            at_.q += m * period_.q + r / den_;
            at_.r = r % den_;
            settle();
        }
    }
    void seek(std::uint64_t n) {
        const Wide ps = static_cast<Wide>(n) * period_.num * kTimeUnitsPerSecond;
        n_ = n;
        at_.q = static_cast<std::uint64_t>(ps / den_);
        at_.r = static_cast<std::uint64_t>(ps % den_);
        settle();
    }

    Time origin_;
    std::uint64_t den_;
    Split period_;
    Split length_;
    std::uint64_t n_ = 0;
    Split at_;  // n * period, split
    Time last_ = 0;  // when event n began (the origin for n = 0)
    Time next_ = 0;
    Time end_ = 0;
};

constexpr Time secondsToTime(double seconds) {
    return seconds <= 0 ? 0 : static_cast<Time>(seconds * static_cast<double>(kTimeUnitsPerSecond) + 0.5);
}

constexpr double timeToSeconds(Time t) { return static_cast<double>(t) / static_cast<double>(kTimeUnitsPerSecond); }

}  // namespace pc
