// The show as a video file, encoded by the ffmpeg program: the pictures and
// the card's line output, both placed by virtual time, so that a capture of
// any length keeps them together. One more output of the capture layer.
//
// The frames go to ffmpeg's standard input as raw 320x200 RGB; the sound, as
// 16-bit stereo PCM, goes through a named pipe in a private temporary folder,
// written by a thread of its own from a bounded buffer, so ffmpeg may read
// the two inputs in whatever order it likes without either side waiting for
// the other for ever. `.mkv` is lossless (FFV1 and FLAC, the 320x200 frames
// as they are, pixels marked 5:6 so players show 4:3); `.mp4` is for sharing
// (H.264 and AAC, 1280x960: each pixel 4 times wider and taller, then the
// rows stretched smoothly by 1.2).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/capture.h"
#include "host/cli.h"
#include "pc/time.h"

namespace host {

enum class VideoKind : std::uint8_t { Lossless, Sharing };
std::optional<VideoKind> videoKind(const std::string& path);

// The whole path of `program` as PATH finds it; empty when it is not there.
std::string findOnPath(const std::string& program, const char* path);

// ffmpeg's arguments after the program's name.
std::vector<std::string> ffmpegArguments(VideoKind kind, const std::string& audioPipe, int audioRateHz,
                                         int framesPerSecond, const std::string& out);

// Which picture each video frame shows: frame j begins at the j-th retrace
// (at 0 for j = 0, before any retrace: black), or at j / fps seconds.
class VideoClock {
public:
    explicit VideoClock(int framesPerSecond) : fps_(framesPerSecond) {}
    pc::Time frameStart(std::uint64_t j) const;
    // How many frames begin before `t`, all of them showing the picture of
    // the last retrace before them.
    std::uint64_t framesBefore(pc::Time t) const;
    std::uint64_t framesUntil(pc::Time t) const { return framesBefore(t + 1); }

private:
    int fps_;  // 0: a frame per retrace
};

// Audio frames at `rateHz` (a whole number) that lie before virtual time `t`.
std::uint64_t audioFramesBefore(pc::Time t, std::uint64_t rateHz);

// The --video output; nullptr with one line in `error` when ffmpeg is missing
// or the file's name asks for no known kind.
std::unique_ptr<Sink> makeVideoSink(const Config& config, std::string& error);

}  // namespace host
