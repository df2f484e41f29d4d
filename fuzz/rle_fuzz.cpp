// Any byte stream given to the picture decoder: it must stay inside the
// stream and the destination, whatever the stream says.
#include <cstdlib>
#include <vector>

#include "display/rle.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly sized copies, so the address sanitizer sees a read or write one byte past either.
    const std::vector<std::uint8_t> stream(data, data + size);
    std::vector<std::uint8_t> dest(64000);
    const display::RleResult r = display::decodeRle(stream, dest);
    if (r.bytesRead > stream.size() || r.bytesWritten > dest.size()) std::abort();
    return 0;
}
