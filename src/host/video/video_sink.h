// The show as a video file, encoded by the ffmpeg program on PATH: the frames
// piped raw, the card's line output beside them, both placed by virtual time.
//
// .mkv is lossless (FFV1 and FLAC): the 320x200 frames as they are, the pixel
// aspect 5:6 written into the file so that players show them at 4:3. .mp4 is
// for sharing (H.264 and AAC): enlarged to 1280x960, four times with nearest
// neighbours and then the rows 1.2 times, so that the encoder sees sharp
// pixels and does not smear them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/present/options.h"
#include "host/present/problems.h"
#include "host/session/sink.h"
#include "host/session/stop_request.h"
#include "host/session/view_source.h"
#include "pc/io.h"

namespace host {

struct VideoOptions {
    std::string path;  // .mkv or .mp4; empty: no video
    unsigned fps = 0;  // 0: a frame per retrace
    // The sound track's rate: the card's for the song, whose frames then pass
    // unchanged (at a rate that is not a whole number of hertz, the nearest
    // whole one, through the resampler).
    pc::AudioRate soundRate{0, 1};
    // The view to show beside each frame (then 880x480: the picture at 640x480
    // and the view to its right, twice that in .mp4), or null.
    ViewSource* view = nullptr;
};

// The video output, or nullptr with one line in `problems` when the file
// cannot be written or ffmpeg cannot be started. When `stop` is asked, the
// show no longer waits for ffmpeg.
std::unique_ptr<Sink> makeVideoSink(const VideoOptions& options, const StopRequest& stop, Problems& problems);

}  // namespace host
