/*
 * Streams samples to disk behind a 44-byte placeholder, then seeks back to overwrite it once the
 * length is known. The calls run open, append as often as needed, then close, which takes the
 * sample rate. A failed write is remembered in failed_, so later appends are refused and close
 * reports false.
 */
#include "host/wav.h"

#include <array>

namespace host {
namespace {

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Low half first: 44100 (0xAC44) is stored as 44 AC 00 00.
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

constexpr std::size_t kHeaderBytes = 44;

}  // namespace

// Without a prior close the header stays all zeros.
WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

bool WavWriter::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    std::array<std::uint8_t, kHeaderBytes> blank{};
    failed_ = std::fwrite(blank.data(), 1, blank.size(), file_) != blank.size();
    samples_ = 0;
    return !failed_;
}

bool WavWriter::append(std::span<const std::int16_t> interleaved) {
    if (!file_ || failed_) return false;
    // WAV is little-endian; write byte by byte so the file is the same on any host.
    std::array<std::uint8_t, 4096> buffer;
    std::size_t used = 0;
    for (std::int16_t s : interleaved) {
        put16(buffer.data() + used, static_cast<std::uint16_t>(s));
        used += 2;
        // The buffer size is even, so two-byte samples fill it exactly, after 2048 of them.
        if (used == buffer.size()) {
            failed_ |= std::fwrite(buffer.data(), 1, used, file_) != used;
            used = 0;
        }
    }
    if (used) failed_ |= std::fwrite(buffer.data(), 1, used, file_) != used;
    samples_ += interleaved.size();
    return !failed_;
}

bool WavWriter::close(std::uint32_t rateHz) {
    if (!file_) return false;
    const std::uint64_t dataBytes64 = samples_ * 2;
    // Capped so that the 36 added below cannot wrap 32 bits.
    const std::uint32_t dataBytes =
        dataBytes64 > 0xFFFFFFFFull - kHeaderBytes ? 0xFFFFFFFFu - kHeaderBytes : static_cast<std::uint32_t>(dataBytes64);
    std::array<std::uint8_t, kHeaderBytes> h{};
    h[0] = 'R'; h[1] = 'I'; h[2] = 'F'; h[3] = 'F';
    // The size after the first 8 bytes: 1000 frames give 4000 data bytes and 4036 here.
    put32(&h[4], 36 + dataBytes);
    h[8] = 'W'; h[9] = 'A'; h[10] = 'V'; h[11] = 'E';
    h[12] = 'f'; h[13] = 'm'; h[14] = 't'; h[15] = ' ';
    put32(&h[16], 16);
    put16(&h[20], 1);            // PCM
    put16(&h[22], 2);            // stereo
    put32(&h[24], rateHz);
    put32(&h[28], rateHz * 4);   // bytes per second
    put16(&h[32], 4);            // bytes per frame
    put16(&h[34], 16);           // bits per sample
    h[36] = 'd'; h[37] = 'a'; h[38] = 't'; h[39] = 'a';
    put32(&h[40], dataBytes);
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(h.data(), 1, h.size(), file_) == h.size();
    // Closing flushes buffered data, so its result counts too; it runs even after an earlier
    // failure.
    ok &= std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

}  // namespace host
