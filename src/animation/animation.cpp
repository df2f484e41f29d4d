/*
 * Hands just the overlay part of the state to another overload.
 */
#include "animation/animation.h"

namespace animation {

void drawOverlays(display::Display& d, Animation& a, const ArtData& art) { drawOverlays(d, a.overlays, art); }

}  // namespace animation
