// Not drawn yet: each scene returns at once, so the timeline only walks its waits.
#include "scenes/scenes.h"

namespace scenes {

// Leaves the display untouched and waits for no retrace, so the caller goes on at once; the
// parameters are unnamed because nothing reads them.
void openEyes(display::Display&, const SceneData&, std::uint16_t, std::uint16_t) {}
void blinkEyes(display::Display&, const SceneData&, std::uint16_t, std::uint16_t) {}
void closeEyes(display::Display&, const SceneData&, std::uint16_t, std::uint16_t) {}
void revealGroupName(display::Display&, const SceneData&) {}
void revealPresents(display::Display&, const SceneData&) {}
void revealIntroCalled(display::Display&, const SceneData&) {}
void revealTitle(display::Display&, const SceneData&) {}
void revealCredits(display::Display&, const SceneData&) {}
// Palette and screen keep whatever they held before the call.
void fadeOutAndClear(display::Display&, const SceneData&) {}
// This and the four below take no band number: the caller picks a band by picking the function.
void showCreditBand1(display::Display&, const SceneData&) {}
void showCreditBand2(display::Display&, const SceneData&) {}
void showCreditBand3(display::Display&, const SceneData&) {}
void showCreditBand4(display::Display&, const SceneData&) {}
void showCreditBand5(display::Display&, const SceneData&) {}

}  // namespace scenes
