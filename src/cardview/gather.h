// Gathering the view's snapshot at a retrace: read-only, from the card's
// registers and memory, the player, the show's timeline and the machine.
#pragma once

#include "cardview/snapshot.h"
#include "pc/host.h"

namespace pc {
class Gf1;
class Machine;
}  // namespace pc
namespace show {
struct Show;
}

namespace cardview {

struct Sources {
    const pc::Machine* machine = nullptr;
    const pc::Gf1* card = nullptr;  // null when the machine has none
    const show::Show* show = nullptr;  // null before the show's state is made
};

// Fills `out` with what the sources hold now, at the retrace `frame` began;
// whatever a missing source would give is left at its default.
void gather(const Sources& sources, const pc::Frame& frame, Snapshot& out);

// The voice's share of the line output at the frames to come (see VoiceSnapshot::scope).
void scopeOf(const pc::Gf1Voice& voice, const std::uint8_t* dram, std::array<std::int16_t, kScopePoints>& out);

}  // namespace cardview
