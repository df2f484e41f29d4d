// The script's data and its interpreter, `stepAnimation`.
#include "animation/script.h"

#include "animation/animation.h"

namespace animation {
namespace {

// The poses the script strikes: body, then overlays 1-4.
constexpr Pose kSpread{frame(0), mirrored(19), frame(18), frame(19), mirrored(18)};
constexpr Pose kK1{frame(5), mirrored(19), frame(17), mirrored(9), frame(30)};
constexpr Pose kK2{frame(4), mirrored(20), frame(18), mirrored(10), mirrored(13)};
constexpr Pose kK3{frame(6), frame(12), mirrored(27), mirrored(8), frame(29)};
constexpr Pose kK4{frame(1), mirrored(20), frame(18), mirrored(10), frame(28)};
constexpr std::array<Pose, 4> kWalk{kK1, kK2, kK3, kK4};

struct ScriptTable {
    std::array<std::uint16_t, kScriptWords> words{};
    std::array<std::uint16_t, kScriptEntries> entries{};
    std::size_t wordCount = 0;
    std::size_t entryCount = 0;

    constexpr void begin() { entries[entryCount++] = static_cast<std::uint16_t>(wordCount); }
    constexpr void put(std::uint16_t w) { words[wordCount++] = w; }

    constexpr void interval(std::uint16_t n) {
        begin();
        put(kInterval);
        put(n);
    }
    constexpr void panel(std::uint16_t number, int x, int y, std::uint16_t draws) {
        begin();
        put(kPanel);
        put(number);
        put(screenPosition(x, y));
        put(draws);
    }
    constexpr void randomPoses(int x, int y, std::uint16_t count) {
        begin();
        put(kRandomPoses);
        put(screenPosition(x, y));
        put(count);
    }
    constexpr void store(ScriptVariable v, std::uint16_t value) {
        begin();
        put(kStore);
        put(static_cast<std::uint16_t>(v));
        put(value);
    }
    constexpr void jumpToEntry(std::size_t entry) {
        begin();
        put(kJump);
        put(entries[entry]);
    }
    constexpr void draw(int x, int y, const Pose& pose) {
        begin();
        put(screenPosition(x, y));
        for (FrameRef r : pose) put(r);
    }
};

constexpr ScriptTable buildScript() {
    ScriptTable t;
    // The opening: the spread pose, the first panel, the bodies in turn, then
    // random bursts between which the effects are switched on one by one.
    t.interval(1);
    t.draw(0, 0, kSpread);
    t.draw(0, 0, kSpread);
    t.panel(1, 80, -20, 10);
    for (std::uint16_t body : {0, 0, 4, 3, 2, 3, 4, 4, 5, 4, 6, 4, 1, 1, 1}) {
        Pose p = kSpread;
        p[0] = frame(body);
        t.draw(0, 0, p);
    }
    t.panel(3, 120, 100, 10);
    t.randomPoses(0, 0, 20);
    t.store(ScriptVariable::Blinker1On, 1);
    t.randomPoses(0, 0, 5);
    t.panel(2, 120, -20, 10);
    t.randomPoses(0, 0, 15);
    t.store(ScriptVariable::Blinkers2to5On, 1);
    t.randomPoses(0, 0, 5);
    t.store(ScriptVariable::BlocksOn, 1);
    t.randomPoses(0, 0, 5);
    t.store(ScriptVariable::BarOn, 1);

    // The loop: down the screen 2 rows a step through the walk's four poses,
    // a burst at the bottom, back up, a burst at the top.
    const std::size_t loopStart = t.entryCount;
    t.interval(1);
    for (int k = 0; k < 52; ++k) t.draw(0, 2 * k, kWalk[k % 4]);
    t.randomPoses(0, 102, 40);
    for (int k = 0; k < 52; ++k) t.draw(0, 102 - 2 * k, kWalk[k % 4]);
    t.randomPoses(0, 0, 40);
    t.jumpToEntry(loopStart);
    return t;
}

constexpr ScriptTable kScript = buildScript();
static_assert(kScript.wordCount == kScriptWords && kScript.entryCount == kScriptEntries);
static_assert(kScript.entries[kOpeningEntries] == 143, "the loop begins behind the opening's 143 words");

// Words behind the marker, by kind; 0 for a position word (a Draw).
constexpr std::uint16_t entryWords(std::uint16_t first) {
    switch (first) {
    case kJump: return kJumpWords;
    case kInterval: return kIntervalWords;
    case kPanel: return kPanelWords;
    case kRandomPoses: return kRandomPosesWords;
    case kStore: return kStoreWords;
    default: return kDrawWords;
    }
}

// No Draw position collides with a marker, every entry fits, and no Jump
// lands on another Jump.
constexpr bool wellFormed(const ScriptTable& t) {
    for (std::size_t e = 0; e < t.entryCount; ++e) {
        const std::uint16_t at = t.entries[e];
        const std::uint16_t next = e + 1 < t.entryCount ? t.entries[e + 1] : static_cast<std::uint16_t>(t.wordCount);
        if (next - at != entryWords(t.words[at])) return false;
        if (t.words[at] == kJump && (t.words[at + 1] >= t.wordCount || t.words[t.words[at + 1]] == kJump)) return false;
    }
    return true;
}
static_assert(wellFormed(kScript));

std::uint16_t* switchNamed(OverlayState& o, std::uint16_t variable) {
    switch (static_cast<ScriptVariable>(variable)) {
    case ScriptVariable::Blinker1On: return &o.blinker1On;
    case ScriptVariable::BarOn: return &o.barOn;
    case ScriptVariable::Blinkers2to5On: return &o.blinkers2to5On;
    case ScriptVariable::BlocksOn: return &o.blocksOn;
    }
    return nullptr;
}

void drawFigure(display::Display& d, Animation& a, const ArtData& art, std::uint16_t position, const Pose& pose) {
    ++a.figuresDrawn;
    d.machine.trace("anim %u", a.figuresDrawn);
    composeFigure(d, a.figure, art.frameSet, position, pose);
}

Pose poseAt(std::uint16_t at) {
    Pose p;
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = AnimationScript[at + 1 + i];
    return p;
}

// Reads entries until one draws: a Draw (drawn here) or a RandomPoses entry
// (true: its first pose is still to be drawn by the caller). Control entries
// take no step of their own.
bool readScript(display::Display& d, Animation& a, const ArtData& art) {
    AnimationState& s = a.state;
    // Every pass through the loop draws, so one pass over the script is enough;
    // the bound only keeps a damaged state from spinning here.
    for (std::size_t examined = 0; examined <= kScriptEntries; ++examined) {
        std::uint16_t at = s.scriptPos;
        if (at >= kScriptWords || at + entryWords(AnimationScript[at]) > kScriptWords) {
            at = ScriptEntryStart[kOpeningEntries];  // a position outside the script resumes the loop
        }
        if (AnimationScript[at] == kJump) at = AnimationScript[at + 1];  // the target is taken as it is
        s.scriptPos = at;
        const std::uint16_t* entry = &AnimationScript[at];
        switch (entry[0]) {
        case kJump:  // only a Jump to a Jump; the script has none
            s.scriptPos = static_cast<std::uint16_t>(at + kJumpWords);
            break;
        case kInterval:
            s.interval = entry[1];
            s.scriptPos = static_cast<std::uint16_t>(at + kIntervalWords);
            break;
        case kPanel:
            // First drawn on the next step: the panel comes before the script in a step.
            s.panelNumber = entry[1];
            s.panelPos = entry[2];
            s.panelCount = entry[3];
            s.scriptPos = static_cast<std::uint16_t>(at + kPanelWords);
            break;
        case kStore:
            if (std::uint16_t* variable = switchNamed(a.overlays, entry[1])) *variable = entry[2];
            s.scriptPos = static_cast<std::uint16_t>(at + kStoreWords);
            break;
        case kRandomPoses:
            s.scriptPos = static_cast<std::uint16_t>(at + kRandomPosesWords);
            if (entry[2] == 0) break;  // an empty burst is passed over
            s.randomPos = entry[1];
            s.randomCount = entry[2];
            return true;
        default:
            s.scriptPos = static_cast<std::uint16_t>(at + kDrawWords);
            drawFigure(d, a, art, entry[0], poseAt(at));
            return false;
        }
    }
    return false;
}

}  // namespace

const std::array<std::uint16_t, kScriptWords> AnimationScript = kScript.words;
const std::array<std::uint16_t, kScriptEntries> ScriptEntryStart = kScript.entries;

void stepAnimation(display::Display& d, Animation& a, const ArtData& art, const pacing::SyncClock& clock) {
    AnimationState& s = a.state;
    // Pacing on the difference modulo 65,536, so the position's wrap is harmless;
    // time lost by a late call is not carried over.
    const std::uint16_t p = pacing::readPosition(clock);
    if (static_cast<std::uint16_t>(p - s.lastStep) <= s.interval) return;
    s.lastStep = p;

    if (s.panelNumber != 0) {
        s.panelNumber = showPanel(d, art.panelPictures, s.panelNumber, s.panelCount, s.panelPos);
        s.panelCount = static_cast<std::uint16_t>(s.panelCount - 1);
    }

    if (s.randomCount == 0 && !readScript(d, a, art)) return;
    buildRandomPose(a.random, s.randomPose);
    drawFigure(d, a, art, s.randomPos, s.randomPose);
    s.randomCount = static_cast<std::uint16_t>(s.randomCount - 1);
}

}  // namespace animation
