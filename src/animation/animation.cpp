// Not drawn yet: the overlays only keep the loop's pace of two retraces a pass.
#include "animation/animation.h"

namespace animation {

void drawOverlays(display::Display& d, Animation&, const ArtData&) { display::waitRetrace(d, 2); }
void stepAnimation(display::Display&, Animation&, const ArtData&, const show::SyncClock&) {}

}  // namespace animation
