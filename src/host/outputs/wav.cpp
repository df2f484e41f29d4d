#include "host/outputs/wav.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <vector>

namespace host {
namespace {

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
void tag(std::uint8_t* p, const char (&name)[5]) { std::copy(name, name + 4, p); }

constexpr std::uint32_t kFrameBytes = 4;  // 16-bit stereo
constexpr std::size_t kDs64Bytes = 28;  // RIFF size, data size, frame count, an empty table
constexpr std::size_t kFmtBytes = 16;
constexpr std::size_t kStreamHeaderBytes = 12 + 8 + kFmtBytes + 8;
constexpr std::size_t kFileHeaderBytes = 12 + 8 + kDs64Bytes + 8 + kFmtBytes + 8;

// "fmt " chunk, header included: PCM, two channels, 16 bits.
std::uint8_t* putFmt(std::uint8_t* p, std::uint32_t rateHz) {
    tag(p, "fmt ");
    put32(p + 4, kFmtBytes);
    put16(p + 8, 1);
    put16(p + 10, 2);
    put32(p + 12, rateHz);
    put32(p + 16, rateHz * kFrameBytes);
    put16(p + 20, kFrameBytes);
    put16(p + 22, 16);
    return p + 8 + kFmtBytes;
}

// A file's header for `dataBytes` of sound at `rateHz`: RIFF with a JUNK
// chunk, or RF64 with the ds64 chunk in its place once past `riffLimit`.
std::array<std::uint8_t, kFileHeaderBytes> fileHeader(std::uint64_t dataBytes, std::uint32_t rateHz,
                                                      std::uint64_t riffLimit) {
    const std::uint64_t riffBytes = kFileHeaderBytes - 8 + dataBytes;
    const bool rf64 = riffBytes > riffLimit;
    std::array<std::uint8_t, kFileHeaderBytes> h{};
    tag(&h[0], rf64 ? "RF64" : "RIFF");
    put32(&h[4], rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(riffBytes));
    tag(&h[8], "WAVE");
    tag(&h[12], rf64 ? "ds64" : "JUNK");
    put32(&h[16], kDs64Bytes);
    if (rf64) {
        put64(&h[20], riffBytes);
        put64(&h[28], dataBytes);
        put64(&h[36], dataBytes / kFrameBytes);
    }
    std::uint8_t* p = putFmt(&h[20 + kDs64Bytes], rateHz);
    tag(p, "data");
    put32(p + 4, rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(dataBytes));
    return h;
}

}  // namespace

WavWriter::~WavWriter() = default;

bool WavWriter::failed() {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return false;
}

bool WavWriter::write(const void* data, std::size_t bytes) {
    if (error_ != 0) return false;
    errno = 0;
    return std::fwrite(data, 1, bytes, stream()) == bytes || failed();
}

bool WavWriter::open(const std::string& path) { return prepare(path) && begin(); }

bool WavWriter::prepare(const std::string& path) {
    errno = 0;
    file_.emplace(path);
    if (!file_->open()) return failed();
    streaming_ = !file_->plain();
    // A descriptor the program was given is written where the shell set it:
    // a file opened for it alone (`> song.wav`, at its start, not appending)
    // gets a file's header; anything else (`>>`, a file with text before) a
    // stream's, since the start of the file is not the WAV's.
    if (file_->given()) {
        const int fd = fileno(stream());
        const int flags = fcntl(fd, F_GETFL);
        streaming_ = streaming_ || flags < 0 || (flags & O_APPEND) || lseek(fd, 0, SEEK_CUR) != 0;
    }
    return true;
}

bool WavWriter::begin() {
    if (!isOpen() || begun_) return isOpen();
    begun_ = true;
    if (streaming_) return true;  // the header waits for the first frames' rate
    if (const int error = file_->begin(); error != 0) {
        errno = error;
        return failed();
    }
    // A header for no sound yet: the file is a WAV from its first byte.
    const auto header = fileHeader(0, kDefaultRateHz, riffLimit_);
    headerWritten_ = true;
    return write(header.data(), header.size());
}

// The sound so far reaches the file and the header says so, so that a run
// killed at any moment leaves a WAV that plays up to the last update.
bool WavWriter::updateHeader() {
    errno = 0;
    if (std::fflush(stream()) != 0) return failed();
    const auto header = fileHeader(samples_ * 2, rateHz_, riffLimit_);
    errno = 0;
    if (pwrite(fileno(stream()), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return failed();
    headerBytes_ = samples_ * 2;
    headerRateHz_ = rateHz_;
    return true;
}

// After a failed write (a full disk, the size limit): the whole frames that
// reached the file, the rest cut off, so that the header can say what it holds.
std::optional<std::uint64_t> WavWriter::keptDataBytes() {
    __fpurge(stream());  // what the failed write left in the buffer never reaches the file
    const int fd = fileno(stream());
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size < static_cast<off_t>(kFileHeaderBytes)) return std::nullopt;  // not even the header fitted
    const std::uint64_t data = (static_cast<std::uint64_t>(size) - kFileHeaderBytes) / kFrameBytes * kFrameBytes;
    if (ftruncate(fd, static_cast<off_t>(kFileHeaderBytes + data)) != 0) return std::nullopt;
    return data;
}

bool WavWriter::append(std::span<const std::int16_t> interleaved, std::uint32_t rateHz) {
    if (!isOpen() || error_ != 0 || !begin()) return false;
    if (!headerWritten_) {
        // Sizes at their largest: a reader of a stream reads until it ends.
        std::array<std::uint8_t, kStreamHeaderBytes> h{};
        tag(&h[0], "RIFF");
        put32(&h[4], 0xFFFFFFFFu);
        tag(&h[8], "WAVE");
        std::uint8_t* p = putFmt(&h[12], rateHz);
        tag(p, "data");
        put32(p + 4, 0xFFFFFFFFu);
        headerWritten_ = true;
        if (!write(h.data(), h.size())) return false;
    }
    rateHz_ = rateHz;
    samples_ += interleaved.size();
    bool written;
    if constexpr (std::endian::native == std::endian::little) {
        written = write(interleaved.data(), interleaved.size_bytes());
    } else {
        std::vector<std::uint8_t> bytes(interleaved.size_bytes());  // WAV is little-endian on any host
        for (std::size_t i = 0; i < interleaved.size(); ++i)
            put16(&bytes[2 * i], static_cast<std::uint16_t>(interleaved[i]));
        written = write(bytes.data(), bytes.size());
    }
    if (!written || streaming_) return written;
    // At the first frames (the rate), and then about once a second of sound.
    if (rateHz != headerRateHz_ || samples_ * 2 - headerBytes_ >= std::uint64_t{rateHz} * kFrameBytes)
        return updateHeader();
    return true;
}

bool WavWriter::close() {
    if (!isOpen()) return false;
    begin();
    const std::uint32_t rate = rateHz_ != 0 ? rateHz_ : kDefaultRateHz;
    if (!headerWritten_) append({}, rate);
    if (!streaming_ && headerWritten_) {
        errno = 0;
        if (error_ == 0 && std::fflush(stream()) != 0) failed();
        // A file whose writing failed still gets the header for what it holds.
        const std::optional<std::uint64_t> dataBytes = error_ == 0 ? samples_ * 2 : keptDataBytes();
        if (dataBytes) {
            const auto h = fileHeader(*dataBytes, rate, riffLimit_);
            errno = 0;
            if (pwrite(fileno(stream()), h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) failed();
        }
    }
    if (error_ != 0) __fpurge(stream());
    if (const int error = file_->close(); error != 0) {
        errno = error;
        failed();
    }
    return error_ == 0;
}

void WavWriter::discard() {
    if (file_) file_->discard();
}

}  // namespace host
