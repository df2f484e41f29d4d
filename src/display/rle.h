// The run-length code of the two packed pictures.
//
// A packed picture starts with L, its packed length in bytes (16-bit, low
// byte first, counting these two bytes), followed by packets up to offset L.
// A control byte K with bit 7 set is followed by one value written K - 80h
// times; K with bit 7 clear is followed by K bytes copied as they are. There
// is no end marker: the picture ends where the packets end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace display {

struct RleResult {
    std::size_t bytesRead;
    std::size_t bytesWritten;
};

// Unpacks a packed picture: reads L, then packets up to offset L. Never reads past the
// end of `stream` nor writes past the end of `dest`, whatever the stream holds.
RleResult decodeRle(std::span<const std::uint8_t> stream, std::span<std::uint8_t> dest);

}  // namespace display
