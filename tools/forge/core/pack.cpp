#include "core/pack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "display/rle.h"

namespace forge {
namespace {

constexpr std::size_t kMaxPacket = 127;

}  // namespace

Bytes packRle(std::span<const std::uint8_t> pixels, PackStats* stats) {
    const std::size_t n = pixels.size();
    // same[i]: how many bytes from i on equal pixels[i] (at most kMaxPacket).
    std::vector<std::size_t> same(n + 1, 0);
    for (std::size_t i = n; i-- > 0;) {
        same[i] = (i + 1 < n && pixels[i + 1] == pixels[i]) ? std::min(same[i + 1] + 1, kMaxPacket) : 1;
    }
    // cost[i]: fewest bytes that encode pixels[i..n); choice[i]: the packet
    // that starts there, as a length with the run flag in the sign.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> cost(n + 1, kNone);
    std::vector<long> choice(n + 1, 0);
    cost[n] = 0;
    for (std::size_t i = n; i-- > 0;) {
        // A run is best taken whole or cut short only to hand its tail to a
        // later packet; trying every length keeps this exact and simple.
        for (std::size_t k = 1; k <= same[i]; ++k) {
            const std::size_t c = 2 + cost[i + k];
            if (c < cost[i]) cost[i] = c, choice[i] = -long(k);
        }
        for (std::size_t k = 1; k <= kMaxPacket && i + k <= n; ++k) {
            const std::size_t c = 1 + k + cost[i + k];
            if (c < cost[i]) cost[i] = c, choice[i] = long(k);
        }
    }
    const std::size_t total = 2 + cost[0];
    if (total > 0xFFFF) {
        std::fprintf(stderr, "forge: packed picture of %zu bytes does not fit its 16-bit length\n", total);
        std::exit(1);
    }
    Bytes out;
    out.reserve(total);
    out.push_back(std::uint8_t(total & 0xFF));
    out.push_back(std::uint8_t(total >> 8));
    PackStats s;
    for (std::size_t i = 0; i < n;) {
        if (choice[i] < 0) {
            const std::size_t k = std::size_t(-choice[i]);
            out.push_back(std::uint8_t(0x80 + k));
            out.push_back(pixels[i]);
            ++s.runs;
            s.longestRun = std::max(s.longestRun, k);
            i += k;
        } else {
            const std::size_t k = std::size_t(choice[i]);
            out.push_back(std::uint8_t(k));
            out.insert(out.end(), pixels.begin() + std::ptrdiff_t(i), pixels.begin() + std::ptrdiff_t(i + k));
            ++s.literals;
            s.longestLiteral = std::max(s.longestLiteral, k);
            i += k;
        }
    }
    // The show's decoder must give the picture back, reading exactly L bytes.
    std::vector<std::uint8_t> check(n + 1, 0xEE);
    const display::RleResult r = display::decodeRle(out, check);
    if (r.bytesRead != out.size() || r.bytesWritten != n || !std::equal(pixels.begin(), pixels.end(), check.begin())) {
        std::fprintf(stderr, "forge: packed picture does not unpack to itself\n");
        std::exit(1);
    }
    if (stats) *stats = s;
    return out;
}

}  // namespace forge
