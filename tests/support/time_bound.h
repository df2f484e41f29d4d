// A bound for tests that run the show: past a limit of virtual time the host
// switches the machine off and the test fails saying so, so that a show that
// never ends (a clock that stopped, a wait that is never met) cannot run for
// ever or write its output until the disk is full.
#pragma once

#include <gtest/gtest.h>

#include "pc/time.h"

namespace testing_support {

class TimeBound {
public:
    explicit TimeBound(double seconds) : seconds_(seconds), limit_(pc::secondsToTime(seconds)) {}
    // For pc::Host::timePassed: false once virtual time is past the limit (the
    // host then switches the machine off); the first time also fails the test.
    bool allows(pc::Time now) {
        if (now <= limit_) return true;
        if (!reached_)
            ADD_FAILURE() << "the show ran past its bound of " << seconds_ << " s of virtual time without ending";
        reached_ = true;
        return false;
    }
    bool reached() const { return reached_; }
    double seconds() const { return seconds_; }

private:
    double seconds_;
    pc::Time limit_;
    bool reached_ = false;
};

}  // namespace testing_support
