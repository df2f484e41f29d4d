// The show: the DOS program's entry, from the first instruction to the return
// to DOS. Start-up, the 25-step timeline of scenes, the passage to the last
// act, the animation loop until a key, and the shutdown in its fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "animation/animation.h"
#include "assets/layout.h"
#include "display/display.h"
#include "music/music.h"
#include "pacing/sync.h"
#include "pc/gf1_regs.h"
#include "pc/machine.h"
#include "scenes/scenes.h"
#include "show/watcher.h"

namespace show {

// Where the program's image puts the song block (music::kModuleBytes), and
// where the two pictures go when the song has no sample to lie over.
inline constexpr std::uint16_t kModuleSegment = 0x1000;
inline constexpr std::uint16_t kSpareSegment = 0x3A00;

// The rate the song sets the card to: its output clock over the song's voices.
inline constexpr pc::AudioRate kSongRate{pc::gf1::kClockPerVoiceHz, music::kSongVoices};

struct Show {
    explicit Show(pc::Machine& m);
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    pc::Machine& machine;
    display::Display display;
    pacing::SyncClock sync;
    music::Music music;
    animation::Animation animation;
    std::array<std::uint8_t, assets::kPaletteBytes> greyPalette{};  // converted to DAC form at start
    std::array<std::uint8_t, assets::kPaletteBytes> animationPalette{};  // converted to DAC form at start
    std::uint8_t savedVideoMode = 0;
    std::uint16_t pictureAParagraph = 0;
    scenes::SceneData scenes;
    animation::ArtData art;
    // Where the show is, for a reader of it (the show itself never looks):
    // the timeline steps begun so far (step k is the one running), and
    // whether the animation loop has begun.
    std::uint8_t stepsBegun = 0;
    bool animationBegun = false;

private:
    // Stand-ins, all zero, for carried pictures of the wrong size, so that
    // nothing ever reads past an asset.
    std::vector<std::uint8_t> blanks_;
};

// What a timeline step does: a scene, or the black palette's upload. Each
// action's trace name and the call it makes are one row of a table in
// show.cpp, checked at compile time to follow this order.
enum class Action : std::uint8_t {
    OpenEyes,
    BlinkEyes,
    CloseEyes,
    BlackPalette,
    RevealGroupName,
    RevealPresents,
    FadeOutAndClear,
    RevealIntroCalled,
    RevealTitle,
    RevealCredits,
    ShowCreditBand,
};

struct TimelineStep {
    bool waits;  // false: follows the previous action at once
    std::uint16_t position;  // wait until SyncPosition >= this
    Action action;
    std::uint16_t sheetColumn = 0;  // eye steps only
    std::uint16_t screenOffset = 0;  // eye steps only
    std::uint8_t creditBand = 0;  // credit band steps only: 1-5, also in the trace name
};

extern const std::array<TimelineStep, 25> Timeline;

// The trace's name of an action ("revealTitle").
const char* actionName(Action action);

// The program's parts, in the order `runProgram` calls them.
void startUp(Show&);
void playTimeline(Show&);
void passToAnimation(Show&);
void animationLoop(Show&);
void shutDown(Show&);

// The whole program; returns its exit code. `machine` must hold the loaded
// program (command tail and environment, see pc::dos::loadProgram). A
// `watcher` is shown the show's state while it runs.
int runProgram(pc::Machine& machine, Watcher* watcher = nullptr);

}  // namespace show
