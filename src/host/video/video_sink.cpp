#include "host/video/video_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/outputs/output_file.h"
#include "host/outputs/png.h"
#include "host/video/ffmpeg_encoder.h"
#include "host/video/video_timing.h"
#include "pc/vga.h"

namespace host {

std::optional<VideoFormat> videoFormatOf(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
    std::string ext(path.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "mkv") return VideoFormat::Lossless;
    if (ext == "mp4") return VideoFormat::Sharing;
    return std::nullopt;
}

namespace {

constexpr std::size_t kFrameBytes = pc::Frame::kPixelBytes * 3;  // as RGB

std::string errnoText(int error) { return std::strerror(error != 0 ? error : EIO); }

// The streams' sizes in time, with `fps` as the sink picks frames (0: every retrace).
EncoderStreams streamsAt(unsigned fps, std::uint32_t soundHz) {
    const double rate = fps ? fps : static_cast<double>(pc::VgaTiming::kDotClockHz) / pc::VgaTiming::kDotsPerFrame;
    return {kFrameBytes, rate, std::size_t{soundHz} * 4};
}

// ffmpeg's arguments: the two raw inputs, then the encoding for the format.
std::vector<std::string> ffmpegArgs(VideoFormat format, unsigned fps, std::uint32_t soundHz,
                                    const std::string& audioPath, const std::string& outPath) {
    const std::string frameRate =
        fps ? std::to_string(fps)
            : std::to_string(pc::VgaTiming::kDotClockHz) + "/" + std::to_string(pc::VgaTiming::kDotsPerFrame);
    const std::string sampleFormat = std::endian::native == std::endian::little ? "s16le" : "s16be";
    std::vector<std::string> a = {
        // clang-format off
        "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "320x200", "-framerate", frameRate,
        "-probesize", "32", "-i", "pipe:0",
        "-f", sampleFormat, "-sample_rate", std::to_string(soundHz), "-channels", "2",
        "-probesize", "32", "-i", "file:" + audioPath,
        "-map", "0:v", "-map", "1:a",
        // clang-format on
    };
    if (format == VideoFormat::Lossless) {
        a.insert(a.end(), {"-vf", "setsar=5/6", "-c:v", "ffv1", "-level", "3", "-g", "1", "-slicecrc", "1", "-pix_fmt",
                           "bgr0", "-c:a", "flac", "-f", "matroska"});
    } else {
        a.insert(a.end(), {"-vf",
                           "scale=1280:800:flags=neighbor,"
                           "scale=1280:960:flags=bilinear+accurate_rnd+full_chroma_int:out_color_matrix=bt709:"
                           "out_range=tv,format=yuv420p,setsar=1",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "veryfast",
                           "-tune",
                           "animation",
                           "-crf",
                           "16",
                           "-colorspace",
                           "bt709",
                           "-color_primaries",
                           "bt709",
                           "-color_trc",
                           "bt709",
                           "-color_range",
                           "tv",
                           "-c:a",
                           "aac",
                           "-b:a",
                           "192k",
                           "-ar",
                           "48000",
                           "-movflags",
                           "+faststart",
                           "-f",
                           "mp4"});
    }
    a.push_back("file:" + outPath);
    return a;
}

class VideoSink final : public Sink {
public:
    VideoSink(std::string path, unsigned fps, std::uint32_t soundHz, StopRequest stop)
        : path_(std::move(path)), encoder_(streamsAt(fps, soundHz), std::move(stop)), picker_(fps), track_(soundHz) {}

    // Everything that can fail before the show: the file must be writable
    // (it is not emptied: ffmpeg replaces it once the show begins), ffmpeg
    // must be on PATH, and its sound pipe made.
    bool start(VideoFormat format, unsigned fps, std::string& error) {
        const int fd = openOutputFile(path_, created_);
        if (fd < 0) {
            error = "cannot write the video file " + path_ + ": " + errnoText(errno);
            return false;
        }
        close(fd);
        std::string why;
        if (FfmpegEncoder::findProgram(why) && encoder_.makeSoundPipe(why)) {
            args_ = ffmpegArgs(format, fps, track_.rateHz(), encoder_.audioPath(), path_);
            return true;
        }
        if (created_) removeOutputFile(path_);
        error = "cannot make the video " + path_ + ": " + why;
        return false;
    }

    void waitWith(std::function<bool()> keepAlive) override { encoder_.waitWith(std::move(keepAlive)); }

    void begin() override {
        if (begun_) return;
        begun_ = true;
        std::string why;
        if (!encoder_.start(args_, path_, why)) fail("cannot make the video " + path_ + ": " + why);
    }

    void frame(const pc::Frame& frame) override {
        begin();
        if (failed()) return;
        sound_.clear();
        // A retrace's worth of sound may be missing before silence fills it
        // in: the card hands over what it rendered at every retrace.
        track_.fillTo(frame.time, track_.rateHz() / 60, sound_);
        if (!sendSound()) return;
        frameToRgb(frame, rgb_.data());
        for (std::uint64_t n = picker_.framesFor(frame.time); n > 0; --n)
            if (!encoder_.sendVideo(rgb_)) return failEncoding();
    }

    void audio(std::span<const std::int16_t> frames, pc::AudioRate rate) override {
        begin();
        if (failed()) return;
        sound_.clear();
        if (track_.add(frames, rate, sound_))
            sendSound();
        else
            fail("cannot make the video " + path_ + ": " + track_.error());
    }

    void finish(pc::Time end) override {
        begin();
        if (!failed()) {
            sound_.clear();
            track_.end(end, sound_);
            bool ok = sendSound();
            for (std::uint64_t n = picker_.framesToEnd(end); ok && n > 0; --n) ok = encoder_.sendVideo(rgb_);
        }
        if (!encoder_.finish() && !failed()) failEncoding();
    }

    bool finishMayWait() const override { return true; }

    void discard() override {
        encoder_.abandon();  // first, so that ffmpeg cannot make the file again
        if (created_) removeOutputFile(path_);
    }

private:
    bool sendSound() {
        if (sound_.empty() || encoder_.sendAudio(sound_)) return true;
        failEncoding();
        return false;
    }
    void failEncoding() { fail("cannot make the video " + path_ + ": " + encoder_.error()); }

    std::string path_;
    bool created_ = false;  // by this run: removed when the show never starts
    bool begun_ = false;
    std::vector<std::string> args_;
    FfmpegEncoder encoder_;
    FramePicker picker_;
    SoundTrack track_;
    std::vector<std::int16_t> sound_;
    std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(kFrameBytes, 0);  // black until the first retrace
};

}  // namespace

std::unique_ptr<Sink> makeVideoSink(const VideoOptions& options, const StopRequest& stop, Problems& problems) {
    const std::optional<VideoFormat> format = videoFormatOf(options.path);
    if (!format) {
        problems.add("the video file " + options.path + " needs the extension .mkv or .mp4");
        return nullptr;
    }
    if (options.soundRate.nearestHz() == 0) {
        problems.add("the video " + options.path + " has no rate for its sound");
        return nullptr;
    }
    auto sink = std::make_unique<VideoSink>(options.path, options.fps, options.soundRate.nearestHz(), stop);
    std::string error;
    if (!sink->start(*format, options.fps, error)) {
        problems.add(error);
        return nullptr;
    }
    return sink;
}

}  // namespace host
