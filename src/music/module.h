// The song block's load-time fix-up, and reading its references.
//
// The block (its format in format.h) is read where it lies in machine memory:
// every access goes through the machine's 1 MiB address space (wrapping), so
// a malformed block can make the player read nonsense but never read or
// write outside memory. `fixUpModule` makes the block's references absolute
// and decodes the delta-coded samples in place.
#pragma once

#include <cstdint>

#include "music/format.h"
#include "pc/machine.h"

namespace music {

// A ModuleRef as it stands in memory at `linear`.
pc::FarPtr readModuleRef(const pc::Machine&, std::uint32_t linear);

// Relocates the block at `moduleParagraph` and decodes its samples, in place;
// run exactly once. The first instrument in record order with sample data
// gives its paragraph to `pictureAParagraph`, unless that is already set.
void fixUpModule(pc::Machine&, std::uint16_t moduleParagraph, std::uint16_t& pictureAParagraph);

}  // namespace music
