// Byte-row kernels for drawing, 16 bytes at a time where the compiler has
// vector types (every x86-64 target has 16-byte vectors; elsewhere the same
// code compiles to scalar operations with the same results).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace display {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 load16(const std::uint8_t* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store16(std::uint8_t* p, Bytes16 v) { std::memcpy(p, &v, sizeof v); }

using Bytes8 = std::uint8_t __attribute__((vector_size(8)));

// to[i] = from[i] + add (modulo 256). The two ranges do not overlap, so the
// last step may go over bytes already done: it writes them again, the same.
inline void addBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count, std::uint8_t add) {
    if (count >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) store16(to + i, load16(from + i) + add);
        if (i < count) store16(to + count - 16, load16(from + count - 16) + add);
        return;
    }
    if (count >= 8) {
        for (const std::size_t at : {std::size_t{0}, count - 8}) {
            Bytes8 v;
            std::memcpy(&v, from + at, sizeof v);
            v += add;
            std::memcpy(to + at, &v, sizeof v);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<std::uint8_t>(from[i] + add);
}

// to[i] = value.
inline void fillBytes(std::uint8_t* to, std::uint8_t value, std::size_t count) {
    if (count >= 16) {
        const Bytes16 v = Bytes16{} + value;
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) store16(to + i, v);
        if (i < count) store16(to + count - 16, v);
        return;
    }
    if (count >= 8) {
        const Bytes8 v = Bytes8{} + value;
        std::memcpy(to, &v, sizeof v);
        std::memcpy(to + count - 8, &v, sizeof v);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) to[i] = value;
}

// to[i] = from[i] wherever from[i] is not 0: colour 0 is transparent.
inline void overlayBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const Bytes16 s = load16(from + i);
        const auto keep = reinterpret_cast<Bytes16>(s == 0);  // FFh where the pixel is transparent
        store16(to + i, s | (load16(to + i) & keep));
    }
    for (; i < count; ++i) {
        if (from[i]) to[i] = from[i];
    }
}

// The 16 bytes in reverse order: the bytes of each 16-bit word swapped, the
// words of each 32-bit word swapped, then the four reversed. Built from
// shifts and a 32-bit shuffle, which SSE2 has (a byte shuffle it has not).
inline Bytes16 reversed16(Bytes16 v) {
    using Words8 = std::uint16_t __attribute__((vector_size(16)));
    using Dwords4 = std::uint32_t __attribute__((vector_size(16)));
    auto w = reinterpret_cast<Words8>(v);
    w = (w >> 8) | (w << 8);
    auto d = reinterpret_cast<Dwords4>(w);
    d = (d >> 16) | (d << 16);
    return reinterpret_cast<Bytes16>(__builtin_shufflevector(d, d, 3, 2, 1, 0));
}

// to[i] = from[count - 1 - i] wherever that is not 0: `overlayBytes` of the
// reversed bytes. `count` is a multiple of 16.
inline void overlayBytesReversed(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 16) {
        const Bytes16 s = reversed16(load16(from + count - 16 - i));
        const auto keep = reinterpret_cast<Bytes16>(s == 0);
        store16(to + i, s | (load16(to + i) & keep));
    }
}

}  // namespace display
