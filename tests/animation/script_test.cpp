#include <gtest/gtest.h>

#include <array>

#include "animation/animation.h"
#include "rig.h"

namespace {

using anim_test::Rig;
using animation::frame;
using animation::mirrored;
using animation::Pose;
using animation::ScriptEntryStart;

const Pose kSpread{frame(0), mirrored(19), frame(18), frame(19), mirrored(18)};
const Pose kK1{frame(5), mirrored(19), frame(17), mirrored(9), frame(30)};

// The entries as the script's tables number them, from 1.
std::uint16_t entry(std::size_t number) { return ScriptEntryStart[number - 1]; }

// A rig at the end of the timeline: SyncPosition at 144, the art in place.
std::unique_ptr<Rig> afterTimeline() {
    auto r = std::make_unique<Rig>();
    r->art.fillFrames();
    for (int p = 0; p < 3; ++p) {
        std::fill_n(r->art.panels.begin() + p * 6400, 6400, static_cast<std::uint8_t>(81 + p));
    }
    r->setPosition(144);
    return r;
}

void call(Rig& r) { animation::stepAnimation(r.display, r.anim, r.art.data(), r.clock); }

// Moves SyncPosition on just far enough for one step at interval 1 and calls
// the interpreter; returns how many figures it drew.
std::size_t step(Rig& r) {
    const std::size_t before = r.figuresTraced();
    r.setPosition(static_cast<std::uint16_t>(r.position() + 2));
    call(r);
    return r.figuresTraced() - before;
}

TEST(StepAnimation, TheFirstCallSetsTheIntervalAndDrawsTheSpreadPose) {
    auto r = afterTimeline();
    call(*r);
    const auto& s = r->anim.state;
    EXPECT_EQ(s.interval, 1);
    EXPECT_EQ(s.lastStep, 144);
    EXPECT_EQ(s.scriptPos, entry(3));
    ASSERT_EQ(r->host.lines, std::vector<std::string>{"anim 1"});
    EXPECT_EQ(anim_test::figureRect(*r, 0), anim_test::composedAlone(r->art, 0, kSpread));
}

TEST(StepAnimation, PacesOnTheDifferenceModulo65536WithoutCatchingUp) {
    auto r = afterTimeline();
    call(*r);
    const auto& s = r->anim.state;
    struct Case {
        std::uint16_t lastStep;
        std::uint16_t position;
        bool steps;
    };
    const std::array<Case, 6> cases{{
        // clang-format off
        {144, 145, false},  // 1 is not more than the interval
        {144, 146, true},
        {144, 151, true},   // late: one step all the same
        {65535, 0, false},
        {65535, 1, true},   // the difference wraps to 2
        {100, 99, true},    // a position behind is a difference of 65,535
        // clang-format on
    }};
    for (const Case& c : cases) {
        r->anim.state.lastStep = c.lastStep;
        r->setPosition(c.position);
        const std::size_t before = r->figuresTraced();
        call(*r);
        EXPECT_EQ(r->figuresTraced() - before, c.steps ? 1u : 0u) << c.lastStep << " -> " << c.position;
        EXPECT_EQ(s.lastStep, c.steps ? c.position : c.lastStep);
        call(*r);  // at the same position nothing more happens
        EXPECT_EQ(r->figuresTraced() - before, c.steps ? 1u : 0u);
    }
}

TEST(StepAnimation, APanelDrawsOnTheTenStepsAfterItsEntryAndClearsOnTheEleventh) {
    auto r = afterTimeline();
    r->fillScreen(0xEE);
    // Panel 3 at (120, 100) is read with the first random pose, on step 18.
    for (int n = 1; n <= 30; ++n) {
        ASSERT_EQ(step(*r), 1u) << "step " << n;
        const std::uint8_t expected = n < 19 ? 0xEE : n <= 28 ? 83 : 0;
        EXPECT_EQ(r->pixel(120, 110), expected) << "step " << n;
        EXPECT_EQ(r->pixel(199, 189), expected) << "step " << n;
        if (n == 3) { EXPECT_EQ(r->anim.state.panelNumber, 1) << "the Panel entry took no step of its own"; }
        if (n == 18) { EXPECT_EQ(r->anim.state.panelCount, 10); }
    }
    EXPECT_EQ(r->anim.state.panelNumber, 0);
}

TEST(StepAnimation, TheOpeningTakes67StepsAndALoopPass184) {
    auto r = afterTimeline();
    const auto& o = r->anim.overlays;
    // Each switch comes on in the step that follows the burst before its Store.
    struct Switch {
        const std::uint16_t* value;
        int step;
    };
    const std::array<Switch, 4> switches{
        {{&o.blinker1On, 38}, {&o.blinkers2to5On, 58}, {&o.blocksOn, 63}, {&o.barOn, 68}}};
    for (int n = 1; n <= 67; ++n) {
        ASSERT_EQ(step(*r), 1u) << "step " << n;
        for (const Switch& sw : switches) EXPECT_EQ(*sw.value, n >= sw.step ? 1 : 0) << "step " << n;
    }
    EXPECT_EQ(r->anim.state.scriptPos, entry(30));
    EXPECT_EQ(r->anim.state.randomCount, 0);

    // Step 68 handles the last Store, the loop's Interval and its first pose.
    ASSERT_EQ(step(*r), 1u);
    EXPECT_EQ(o.barOn, 1);
    EXPECT_EQ(r->anim.state.scriptPos, entry(33));
    EXPECT_EQ(anim_test::figureRect(*r, 0), anim_test::composedAlone(r->art, 0, kK1));

    for (int n = 1; n <= 184; ++n) {
        ASSERT_EQ(step(*r), 1u);
        if (n < 184) { ASSERT_NE(r->anim.state.scriptPos, entry(33)) << "pass step " << n; }
    }
    EXPECT_EQ(r->anim.state.scriptPos, entry(33)) << "the Jump, Interval and first pose in one step";
    EXPECT_EQ(r->anim.state.interval, 1);
    EXPECT_EQ(anim_test::figureRect(*r, 0), anim_test::composedAlone(r->art, 0, kK1));
    ASSERT_EQ(r->host.lines.size(), 68u + 184u);
    for (std::size_t i = 0; i < r->host.lines.size(); ++i) EXPECT_EQ(r->host.lines[i], "anim " + std::to_string(i + 1));
}

TEST(StepAnimation, ARandomBurstOf40DrawsFromTheStepThatReadsIt) {
    auto r = afterTimeline();
    for (int n = 1; n <= 119; ++n) step(*r);  // the opening and the walk down
    EXPECT_EQ(r->anim.state.scriptPos, entry(84));

    // The opening drew 50 random poses; the bottom burst continues the sequence.
    animation::RandomState generator;
    Pose expected{};
    for (int i = 0; i < 51; ++i) animation::buildRandomPose(generator, expected);
    const std::uint16_t bottom = animation::screenPosition(0, 102);
    ASSERT_EQ(step(*r), 1u);
    EXPECT_EQ(r->anim.state.randomCount, 39);
    EXPECT_EQ(anim_test::figureRect(*r, bottom), anim_test::composedAlone(r->art, bottom, expected));

    for (int n = 2; n <= 40; ++n) {
        ASSERT_EQ(step(*r), 1u);
        EXPECT_EQ(r->anim.state.scriptPos, entry(85)) << "the script is not read during a burst";
    }
    EXPECT_EQ(r->anim.state.randomCount, 0);
    ASSERT_EQ(step(*r), 1u);
    EXPECT_EQ(r->anim.state.scriptPos, entry(86));
    EXPECT_EQ(anim_test::figureRect(*r, bottom), anim_test::composedAlone(r->art, bottom, kK1));
}

TEST(AnimationScript, TheLoopWalksDownAndBackUpThroughTheFourPoses) {
    const auto& w = animation::AnimationScript;
    EXPECT_EQ(w[entry(31)], animation::kInterval);
    for (int k = 0; k < 52; ++k) {
        EXPECT_EQ(w[entry(32 + k)], animation::screenPosition(0, 2 * k));
        EXPECT_EQ(w[entry(85 + k)], animation::screenPosition(0, 102 - 2 * k));
        EXPECT_EQ(w[entry(32 + k) + 1], w[entry(32 + k % 4) + 1]) << "poses K1-K4 in turn";
        EXPECT_EQ(w[entry(85 + k) + 1], w[entry(32 + k % 4) + 1]);
    }
    EXPECT_EQ(w[entry(138)], animation::kJump);
    EXPECT_EQ(w[entry(138) + 1], entry(31));
    EXPECT_EQ(w[entry(4) + 2], 59216) << "panel 1 at (80, -20)";
}

}  // namespace
