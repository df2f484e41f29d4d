// Writes 16-bit stereo PCM to a WAV file as the frames arrive; the header's
// sizes are filled in when the file is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace host {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // Creates the file; false (with errno set) when it cannot be written.
    bool open(const std::string& path);
    // Appends interleaved left/right frames.
    bool append(std::span<const std::int16_t> interleaved);
    // Writes the header with the given sample rate and closes the file.
    bool close(std::uint32_t rateHz);
    std::uint64_t framesWritten() const { return samples_ / 2; }
    bool isOpen() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
    std::uint64_t samples_ = 0;
    bool failed_ = false;
};

}  // namespace host
