// The animation script: a fixed list of 16-bit words that the interpreter
// reads one entry at a time, paced by `SyncPosition`. The first word of an
// entry is a command marker (a negative number) or, for anything else, the
// screen position of a figure to draw.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "animation/figure.h"

namespace animation {

// Command markers and each entry's length in words, marker included.
inline constexpr std::uint16_t kJump = 0xFFFF;  // target (a word index)
inline constexpr std::uint16_t kInterval = 0xFFFE;  // new pacing interval
inline constexpr std::uint16_t kPanel = 0xFFFD;  // number 1-3, position, draws
inline constexpr std::uint16_t kRandomPoses = 0xFFFC;  // position, count
inline constexpr std::uint16_t kStore = 0xFFFB;  // variable, value
inline constexpr std::uint16_t kJumpWords = 2;
inline constexpr std::uint16_t kIntervalWords = 2;
inline constexpr std::uint16_t kPanelWords = 4;
inline constexpr std::uint16_t kRandomPosesWords = 3;
inline constexpr std::uint16_t kStoreWords = 3;
inline constexpr std::uint16_t kDrawWords = 6;  // position, then the five references of a Pose

// The variables a `Store` can name: the switches of the overlay effects.
enum class ScriptVariable : std::uint16_t { Blinker1On, BarOn, Blinkers2to5On, BlocksOn };

// A screen position word: y x 320 + x modulo 65,536 (y may be negative).
constexpr std::uint16_t screenPosition(int x, int y) { return static_cast<std::uint16_t>(y * 320 + x); }

// The opening (entries 0-29, played once) and the loop (entries 30-137).
inline constexpr std::size_t kScriptEntries = 138;
inline constexpr std::size_t kOpeningEntries = 30;
inline constexpr std::size_t kScriptWords = 777;
extern const std::array<std::uint16_t, kScriptWords> AnimationScript;
// The word index at which each entry begins.
extern const std::array<std::uint16_t, kScriptEntries> ScriptEntryStart;

// The interpreter's state; it lives for the whole run and is never reset.
struct AnimationState {
    std::uint16_t scriptPos = 0;  // word index of the next entry
    std::uint16_t lastStep = 0;  // SyncPosition at the last step
    std::uint16_t interval = 2;  // a step needs SyncPosition to move on by more than this
    std::uint16_t panelNumber = 0;  // 1-3, 0 = no panel
    std::uint16_t panelPos = 0;
    std::uint16_t panelCount = 0;  // draws left
    std::uint16_t randomPos = 0;
    std::uint16_t randomCount = 0;  // random poses still to draw
    Pose randomPose{};
};

}  // namespace animation
