/*
 * Runs the whole program on an emulated machine: it sets up sound, pictures and palettes, plays a
 * fixed table of timed scenes, loops the animation until a key is pressed, then restores the video
 * mode and terminates. One Show holds the state that each stage reads and changes, so the stages
 * must run in the order runProgram calls them. The constructor only lays out memory and pointers;
 * startUp decodes the pictures and converts the palettes the scenes later read. The timeline
 * reaches its scenes through a table indexed by action.
 */
#include "show/show.h"

#include <algorithm>

#include "assets/assets.h"
#include "assets/layout.h"
#include "display/rle.h"
#include "pc/bios.h"
#include "pc/dos.h"

namespace show {

using assets::kPaletteBytes;
using assets::kPictureBytes;
using music::kModuleBytes;

Show::Show(pc::Machine& m) : machine(m), display(m), music(m) {
    sync.playerPosition = &music::playerPosition(music);

    // Carried pictures are used where they lie; one of the wrong size is replaced
    // by blanks of the right size.
    std::size_t blankBytes = 0;
    // Returns SIZE_MAX for an asset that can be used where it lies, otherwise the offset reserved
    // for it in blanks_. Offsets accumulate: if only EyeSheet and BlackPalette have the wrong
    // size, they get 0 and kEyeSheetBytes, and blankBytes ends as the sum of both sizes.
    auto place = [&](std::span<const std::uint8_t> asset, std::size_t bytes) -> std::size_t {
        if (asset.size() == bytes) return SIZE_MAX;
        const std::size_t at = blankBytes;
        blankBytes += bytes;
        return at;
    };
    const std::size_t eyes = place(assets::EyeSheet, assets::kEyeSheetBytes);
    const std::size_t black = place(assets::BlackPalette, kPaletteBytes);
    const std::size_t frames = place(assets::FrameSet, assets::kFrameSetBytes);
    const std::size_t panels = place(assets::PanelPictures, assets::kPanelPicturesBytes);
    const std::size_t blinkers = place(assets::BlinkerFrames, assets::kBlinkerFramesBytes);
    const std::size_t block = place(assets::BlockPicture, assets::kBlockPictureBytes);
    const std::size_t sprite = place(assets::SpritePicture, assets::kSpritePictureBytes);
    // Sized once, after the last place and before the first pick, because growing the vector later
    // could move it and leave the picked pointers dangling.
    blanks_.assign(blankBytes, 0);
    auto pick = [&](std::span<const std::uint8_t> asset, std::size_t at) {
        return at == SIZE_MAX ? asset.data() : blanks_.data() + at;
    };
    scenes.eyeSheet = pick(assets::EyeSheet, eyes);
    scenes.blackPalette = pick(assets::BlackPalette, black);
    // Points at this Show's own array, not at the asset, so the scenes see the values after
    // startUp has converted them in place. Show cannot be copied, which keeps the pointer valid.
    scenes.greyPalette = greyPalette.data();
    art.frameSet = pick(assets::FrameSet, frames);
    art.panelPictures = pick(assets::PanelPictures, panels);
    art.blinkerFrames = pick(assets::BlinkerFrames, blinkers);
    art.blockPicture = pick(assets::BlockPicture, block);
    art.spritePicture = pick(assets::SpritePicture, sprite);

    // The program image: the palettes in their 8-bit form, the song block at its paragraph.
    std::copy_n(assets::GreyPalette.begin(), std::min(assets::GreyPalette.size(), kPaletteBytes), greyPalette.begin());
    std::copy_n(assets::AnimationPalette.begin(), std::min(assets::AnimationPalette.size(), kPaletteBytes),
                animationPalette.begin());
    // Zeroed first so that a module shorter than kModuleBytes is followed by zeros; a longer one
    // is cut off at that size.
    std::uint8_t* module = m.at(kModuleSegment, 0);
    std::fill_n(module, kModuleBytes, std::uint8_t{0});
    std::copy_n(assets::Module.begin(), std::min<std::size_t>(assets::Module.size(), kModuleBytes), module);
}

// Positions of the waiting steps only rise, and a step whose position has already passed starts at
// once. Steps with false ignore their position: after 0x05 the three openings and two blinks run
// back to back. A screen offset is row * 320 + column, so 25680 is row 80, column 80. Step 9
// blacks out the grey palette set by startUp, so that the first reveal starts from dark.
const std::array<TimelineStep, 25> Timeline{{
    // clang-format off
    {true, 0x05, Action::OpenEyes, 0, 3360},
    {false, 0, Action::OpenEyes, 25, 25680},
    {false, 0, Action::OpenEyes, 50, 48200},
    {false, 0, Action::BlinkEyes, 0, 3360},
    {false, 0, Action::BlinkEyes, 50, 48200},
    {true, 0x10, Action::CloseEyes, 25, 25680},
    {false, 0, Action::CloseEyes, 0, 3360},
    {false, 0, Action::CloseEyes, 50, 48200},
    {true, 0x20, Action::BlackPalette, 0, 0},
    {true, 0x21, Action::RevealGroupName, 0, 0},
    {true, 0x30, Action::RevealPresents, 0, 0},
    {true, 0x38, Action::FadeOutAndClear, 0, 0},
    {true, 0x42, Action::RevealIntroCalled, 0, 0},
    {true, 0x4F, Action::RevealTitle, 0, 0},
    {true, 0x60, Action::OpenEyes, 25, 25612},
    {true, 0x65, Action::BlinkEyes, 25, 25612},
    {true, 0x6C, Action::CloseEyes, 25, 25612},
    {true, 0x70, Action::FadeOutAndClear, 0, 0},
    {true, 0x81, Action::RevealCredits, 0, 0},
    {true, 0x8A, Action::ShowCreditBand, 0, 0, 1},
    {true, 0x8B, Action::ShowCreditBand, 0, 0, 2},
    {true, 0x8C, Action::ShowCreditBand, 0, 0, 3},
    {true, 0x8D, Action::ShowCreditBand, 0, 0, 4},
    {true, 0x8E, Action::ShowCreditBand, 0, 0, 5},
    {true, 0x90, Action::FadeOutAndClear, 0, 0},
    // clang-format on
}};

namespace {

// Any "N", else any "n", among the L characters of the tail and the carriage
// return behind them.
bool tailHasSilentSwitch(pc::Machine& m) {
    const std::uint8_t* psp = m.at(pc::dos::kPspSegment, 0);
    // The length byte does not count the carriage return, hence the extra one; an empty tail still
    // scans that single byte.
    const std::size_t scanned = psp[pc::dos::kTailLength] + 1u;
    const std::uint8_t* tail = psp + pc::dos::kTailText;
    return std::find(tail, tail + scanned, 'N') != tail + scanned ||
           std::find(tail, tail + scanned, 'n') != tail + scanned;
}

// Reduces 8-bit components to the DAC's 6 bits, so 255 becomes 63. It works in place and must run
// once per palette: a second pass would turn 63 into 15.
void toDacForm(std::array<std::uint8_t, kPaletteBytes>& palette) {
    for (std::uint8_t& c : palette) c = static_cast<std::uint8_t>(c >> 2);
}

// Every action once: its name in the trace and what it does with the step.
struct ActionRow {
    Action action;
    const char* name;
    void (*carryOut)(Show&, const TimelineStep&);
};

using scenes::SceneData;
using Scene = void (*)(display::Display&, const SceneData&);
using EyeScene = void (*)(display::Display&, const SceneData&, std::uint16_t sheetColumn, std::uint16_t screenOffset);

// The scene is a template argument, so each instance is a plain function that fits
// ActionRow::carryOut without storing a second pointer.
template <EyeScene scene>
void eyes(Show& s, const TimelineStep& step) {
    scene(s.display, s.scenes, step.sheetColumn, step.screenOffset);
}
template <Scene scene>
void page(Show& s, const TimelineStep&) {
    scene(s.display, s.scenes);
}
void blackPalette(Show& s, const TimelineStep&) {
    display::setPalette(s.display, s.scenes.blackPalette, kPaletteBytes);
}
void creditBand(Show& s, const TimelineStep& step) { scenes::showCreditBand(s.display, s.scenes, step.creditBand); }

constexpr ActionRow kActions[] = {
    // clang-format off
    {Action::OpenEyes, "openEyes", eyes<scenes::openEyes>},
    {Action::BlinkEyes, "blinkEyes", eyes<scenes::blinkEyes>},
    {Action::CloseEyes, "closeEyes", eyes<scenes::closeEyes>},
    {Action::BlackPalette, "setPalette", blackPalette},
    {Action::RevealGroupName, "revealGroupName", page<scenes::revealGroupName>},
    {Action::RevealPresents, "revealPresents", page<scenes::revealPresents>},
    {Action::FadeOutAndClear, "fadeOutAndClear", page<scenes::fadeOutAndClear>},
    {Action::RevealIntroCalled, "revealIntroCalled", page<scenes::revealIntroCalled>},
    {Action::RevealTitle, "revealTitle", page<scenes::revealTitle>},
    {Action::RevealCredits, "revealCredits", page<scenes::revealCredits>},
    {Action::ShowCreditBand, "showCreditBand", creditBand},
    // clang-format on
};

constexpr bool inActionOrder() {
    for (std::size_t k = 0; k < std::size(kActions); ++k)
        if (kActions[k].action != static_cast<Action>(k)) return false;
    return true;
}
// rowOf indexes the table without a search or range check, so row k must describe action k. The
// count is taken from ShowCreditBand, which therefore has to stay the last enumerator.
static_assert(inActionOrder() && std::size(kActions) == static_cast<std::size_t>(Action::ShowCreditBand) + 1);

const ActionRow& rowOf(Action a) { return kActions[static_cast<std::size_t>(a)]; }

}  // namespace

void startUp(Show& s) {
    pc::Machine& m = s.machine;
    pacing::SyncClock& clock = s.sync;
    clock.soundOff = 0;
    if (tailHasSilentSwitch(m)) {
        clock.soundOff = pacing::kSilent;  // the card is not even looked for
    } else {
        music::musicStartup(s.music, clock.soundOff);
    }
    // Tested after both branches, so the timer is installed for the command-line switch and also
    // when music start-up leaves soundOff at kSilent.
    if (clock.soundOff == pacing::kSilent) pacing::installFallbackTimer(m, clock);

    music::preparePlayer(s.music, clock.soundOff);
    music::fixUpModule(s.music, kModuleSegment, s.pictureAParagraph);
    music::startMusic(s.music, clock.soundOff);

    // The pictures lie over the song's samples, whose copy in memory the card no
    // longer needs. A song too short to hold both gets them placed apart, so
    // decoding never runs past the song block.
    const std::uint32_t moduleEnd = pc::FarPtr{0, kModuleSegment}.linear() + kModuleBytes;
    // Both pictures must fit between the start and end of the song block. With 64,000 bytes each
    // they need 128,000 from pictureA on; paragraph 0 or a misfit moves them to kSpareSegment,
    // linear 0x3A000.
    std::uint32_t pictureA = pc::FarPtr{0, s.pictureAParagraph}.linear();
    if (s.pictureAParagraph == 0 || pictureA < pc::FarPtr{0, kModuleSegment}.linear() ||
        pictureA + 2 * kPictureBytes > moduleEnd) {
        s.pictureAParagraph = kSpareSegment;
        pictureA = pc::FarPtr{0, kSpareSegment}.linear();
    }
    std::uint8_t* a = m.at(pictureA);
    std::uint8_t* b = a + kPictureBytes;  // directly behind PictureA
    display::decodeRle(assets::PackedPictureA, std::span<std::uint8_t>(a, kPictureBytes));
    display::decodeRle(assets::PackedPictureB, std::span<std::uint8_t>(b, kPictureBytes));
    s.scenes.pictureA = a;
    s.scenes.pictureB = b;

    // Read before the mode changes, since shutDown restores this value.
    s.savedVideoMode = pc::bios::getVideoMode(m);
    pc::bios::setVideoMode(m, 0x13);
    toDacForm(s.greyPalette);
    display::setPalette(s.display, s.greyPalette.data(), kPaletteBytes);
    // Only converted here; passToAnimation uploads it once the timeline is over.
    toDacForm(s.animationPalette);
}

void playTimeline(Show& s) {
    for (std::size_t k = 0; k < Timeline.size(); ++k) {
        const TimelineStep& step = Timeline[k];
        if (step.waits) pacing::waitPosition(s.machine, s.sync, step.position);
        const ActionRow& row = rowOf(step.action);
        if (step.creditBand != 0)
            s.machine.trace("step %zu %s%u", k + 1, row.name, unsigned{step.creditBand});
        else
            s.machine.trace("step %zu %s", k + 1, row.name);
        // Counts from 1 and is set after the wait, so during a wait it still names the previous
        // step. The trace numbers match it: the first credit band is "step 20 showCreditBand1".
        s.stepsBegun = static_cast<std::uint8_t>(k + 1);
        row.carryOut(s, step);
    }
}

// The volatile store makes the compiler write the new reload here, before the palette upload,
// rather than merge or drop it. It is written whether or not the fallback timer is in use.
void passToAnimation(Show& s) {
    *static_cast<volatile std::uint16_t*>(&s.sync.fallback.tickReload) = pacing::FallbackTimer::kAnimationReload;
    display::setPalette(s.display, s.animationPalette.data(), kPaletteBytes);
}

void animationLoop(Show& s) {
    s.machine.trace("animation");
    s.animationBegun = true;
    // The key is tested after the drawing, so at least one pass is shown even if a key is already
    // waiting.
    do {
        animation::drawOverlays(s.display, s.animation, s.art);
        animation::stepAnimation(s.display, s.animation, s.art, s.sync);
    } while (!pc::bios::keyAvailable(s.machine));
}

// Undoes startUp: the music stops before its player is released, and the fallback timer is removed
// under the same condition that installed it. Terminating comes last, after the old video mode is
// back.
void shutDown(Show& s) {
    music::stopMusic(s.music, s.sync.soundOff);
    music::releasePlayer(s.music, s.sync.soundOff);
    if (s.sync.soundOff == pacing::kSilent) pacing::removeFallbackTimer(s.machine, s.sync);
    pc::bios::setVideoMode(s.machine, s.savedVideoMode);
    pc::dos::terminate(s.machine, 0);
}

const char* actionName(Action action) { return rowOf(action).name; }

// The guard is declared after the show, so it is destroyed first and showEnds runs while the Show
// still exists. It is also in place before showBegins, so an exception from there on still reaches
// showEnds. A null watcher is skipped at both calls.
int runProgram(pc::Machine& machine, Watcher* watcher) {
    auto show = std::make_unique<Show>(machine);
    // Told before the show goes, however the run ends (a switch-off unwinds through here).
    struct Told {
        Watcher* watcher;
        ~Told() {
            if (watcher) watcher->showEnds();
        }
    } told{watcher};
    if (watcher) watcher->showBegins(*show);
    startUp(*show);
    playTimeline(*show);
    passToAnimation(*show);
    animationLoop(*show);
    shutDown(*show);
    return machine.exitCode();
}

}  // namespace show
