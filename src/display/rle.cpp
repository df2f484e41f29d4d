#include "display/rle.h"

#include <algorithm>

namespace display {

// The end test follows each packet, as the pictures are packed: a stream
// whose L is below 3 still has its first packet decoded. Reads stop at the
// stream's real end and writes at the destination's, so a truncated stream,
// an L past the stream or a picture too large for `dest` only ends early.
RleResult decodeRle(std::span<const std::uint8_t> stream, std::span<std::uint8_t> dest) {
    if (stream.size() < 2) return {stream.size(), 0};
    const std::size_t end = std::min<std::size_t>(stream[0] | (std::size_t(stream[1]) << 8), stream.size());
    std::size_t read = 2, written = 0;
    do {
        if (read >= stream.size()) break;
        const std::uint8_t control = stream[read++];
        if (control & 0x80) {
            if (read >= stream.size()) break;
            const std::uint8_t value = stream[read++];
            const std::size_t count = std::min<std::size_t>(control - 0x80u, dest.size() - written);
            std::fill_n(dest.begin() + std::ptrdiff_t(written), count, value);
            written += count;
        } else {
            const std::size_t available = std::min<std::size_t>(control, stream.size() - read);
            const std::size_t count = std::min(available, dest.size() - written);
            std::copy_n(stream.begin() + std::ptrdiff_t(read), count, dest.begin() + std::ptrdiff_t(written));
            read += available;
            written += count;
        }
    } while (read < end);
    return {read, written};
}

}  // namespace display
