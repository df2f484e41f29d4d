// Writes 16-bit stereo PCM as a WAV file as the frames arrive.
//
// A file on disk starts with a header whose sizes are brought up to date about
// once a second of sound, so that it is a WAV whatever ends the run, and on
// close; a JUNK chunk holds the place of a ds64 chunk: a file that outgrew
// the RIFF limit of 4 GiB is rewritten as RF64 (EBU Tech 3306). An output
// that cannot seek back (a pipe, a terminal) gets a streaming header at the
// first frames, its sizes at their largest, as readers of streams expect.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "host/outputs/output_file.h"

namespace host {

class WavWriter {
public:
    static constexpr std::uint64_t kRiffLimit = 0xFFFFFFFFu;
    static constexpr std::uint32_t kDefaultRateHz = 44100;  // for a file that never got a frame

    // `riffLimit`: the largest RIFF size a plain WAV may have (tests lower it).
    explicit WavWriter(std::uint64_t riffLimit = kRiffLimit) : riffLimit_(riffLimit) {}
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // Creates the file, or empties it; false when it cannot be written (see `error`).
    bool open(const std::string& path);
    // Opens the file without emptying it (see OutputFile); `begin`
    // empties it and writes the header's placeholder (also at the first frames).
    bool prepare(const std::string& path);
    bool begin();
    // Appends interleaved left/right frames at `rateHz`. A file on disk takes
    // the last rate into its header, a stream the first.
    bool append(std::span<const std::int16_t> interleaved, std::uint32_t rateHz);
    // Completes the header and closes the file. After a failed write the
    // header is written for the whole frames that reached the file.
    bool close();

    // The show never started: the file is closed without a header, and
    // removed if this writer made it.
    void discard();

    bool isOpen() const { return file_ && file_->isOpen(); }
    bool streaming() const { return streaming_; }
    // The errno of the first failure, 0 when none.
    int error() const { return error_; }

private:
    bool write(const void* data, std::size_t bytes);
    std::FILE* stream() const { return file_->stream(); }
    bool updateHeader();
    bool failed();
    std::optional<std::uint64_t> keptDataBytes();

    std::uint64_t riffLimit_;
    std::optional<OutputFile> file_;
    bool streaming_ = false;
    bool begun_ = false;
    bool headerWritten_ = false;
    std::uint32_t rateHz_ = 0;
    std::uint64_t samples_ = 0;
    std::uint64_t headerBytes_ = 0;  // the sound the header in the file covers
    std::uint32_t headerRateHz_ = kDefaultRateHz;
    int error_ = 0;
};

}  // namespace host
