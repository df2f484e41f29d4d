#include "host/video/video_sink.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <vector>

#include "host/outputs/output_file.h"
#include "host/present/colour.h"
#include "host/present/scaler.h"
#include "host/video/ffmpeg_encoder.h"
#include "host/video/video_timing.h"
#include "pc/vga.h"

namespace host {

namespace {

constexpr std::size_t kFrameBytes = pc::Frame::kPixelBytes * 3;  // as RGB

// With the view: the picture at 640x480 (sharp, as a window at scale 2 shows
// it) and the view at 1x to its right.
constexpr int kBesideW = 640, kBesideH = 480;

struct VideoSize {
    int width = pc::Frame::kWidth, height = pc::Frame::kHeight;
    std::size_t bytes() const { return std::size_t(width) * height * 3; }
    std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};
VideoSize videoSizeOf(const ViewSource* view) {
    if (!view) return {};
    return {kBesideW + view->width(), std::max(kBesideH, view->height())};
}

// The streams' sizes in time, with `fps` as the sink picks frames (0: every retrace).
EncoderStreams streamsAt(unsigned fps, std::uint32_t soundHz, const VideoSize& size) {
    const double rate = fps ? fps : static_cast<double>(pc::VgaTiming::kDotClockHz) / pc::VgaTiming::kDotsPerFrame;
    return {size.bytes(), rate, std::size_t{soundHz} * 4};
}

// ffmpeg's arguments: the two raw inputs, then the encoding for the format.
std::vector<std::string> ffmpegArgs(VideoFormat format, unsigned fps, std::uint32_t soundHz,
                                    const std::string& audioPath, const std::string& outPath, const VideoSize& size) {
    const bool beside = size.width != pc::Frame::kWidth;  // square pixels, already at 4:3
    const std::string frameRate =
        fps ? std::to_string(fps)
            : std::to_string(pc::VgaTiming::kDotClockHz) + "/" + std::to_string(pc::VgaTiming::kDotsPerFrame);
    const std::string sampleFormat = std::endian::native == std::endian::little ? "s16le" : "s16be";
    std::vector<std::string> a = {
        // clang-format off
        "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size.text(), "-framerate", frameRate,
        "-probesize", "32", "-i", "pipe:0",
        "-f", sampleFormat, "-sample_rate", std::to_string(soundHz), "-channels", "2",
        "-probesize", "32", "-i", "file:" + audioPath,
        "-map", "0:v", "-map", "1:a",
        // clang-format on
    };
    if (format == VideoFormat::Lossless) {
        a.insert(a.end(), {"-vf", beside ? "setsar=1" : "setsar=5/6", "-c:v", "ffv1", "-level", "3", "-g", "1",
                           "-slicecrc", "1", "-pix_fmt", "bgr0", "-c:a", "flac", "-f", "matroska"});
    } else {
        const std::string twice = std::to_string(2 * size.width) + ":" + std::to_string(2 * size.height);
        // Without the view: the picture enlarged four times by whole pixels,
        // then to 4:3 as a monitor showed it (1280x800, then 1280x960).
        const int wide = 4 * pc::Frame::kWidth, tall = 4 * pc::Frame::kHeight, tv = wide * 3 / 4;
        const std::string sharing = "scale=" + std::to_string(wide) + ":" + std::to_string(tall) +
                                    ":flags=neighbor,scale=" + std::to_string(wide) + ":" + std::to_string(tv) + ":";
        a.insert(a.end(), {"-vf",
                           beside ? "scale=" + twice +
                                        ":flags=neighbor+accurate_rnd+full_chroma_int:out_color_matrix=bt709:"
                                        "out_range=tv,format=yuv420p,setsar=1"
                                  : sharing + "flags=bilinear+accurate_rnd+full_chroma_int:out_color_matrix=bt709:"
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
    VideoSink(std::string path, unsigned fps, std::uint32_t soundHz, StopRequest stop, ViewSource* view, VideoSize size)
        : path_(std::move(path)),
          view_(view),
          size_(size),
          encoder_(streamsAt(fps, soundHz, size), std::move(stop)),
          picker_(fps),
          track_(soundHz),
          rgb_(size.bytes(), 0) {}

    // Everything that can fail before the show: the file must be writable
    // (it is not emptied: ffmpeg replaces it once the show begins), ffmpeg
    // must be on PATH, and its sound pipe made.
    bool start(VideoFormat format, unsigned fps, std::string& error) {
        // A pipe is not opened to try it: its reader would see the end at
        // once. ffmpeg writes an .mkv into one as it goes; an .mp4 it must
        // seek back in to finish, which a pipe cannot do.
        struct stat st {};
        if (stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            if (format == VideoFormat::Sharing) {
                error = "cannot write the video " + path_ +
                        " into a pipe: an .mp4 is finished by seeking back in it (use .mkv)";
                return false;
            }
        } else {
            // Kept open for the run, unwritten: it holds the file's lock while ffmpeg writes it.
            if (!file_.open()) {
                const int why = errno;
                error = "cannot write the video file " + path_ + whyNotOpened(path_, why);
                return false;
            }
        }
        std::string why;
        if (FfmpegEncoder::findProgram(why) && encoder_.makeSoundPipe(why)) {
            args_ = ffmpegArgs(format, fps, track_.rateHz(), encoder_.audioPath(), path_, size_);
            return true;
        }
        file_.discard();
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
        drawFrame(frame);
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
        file_.close();  // (its lock: ffmpeg is done with it)
    }

    bool finishMayWait() const override { return true; }

    void discard() override {
        encoder_.abandon();  // first, so that ffmpeg cannot make the file again
        file_.discard();
    }

private:
    void drawFrame(const pc::Frame& frame) {
        if (!view_) return frameToRgb(frame, rgb_.data());
        picture_.resize(kFrameBytes);
        frameToRgb(frame, picture_.data());
        scaled_.resize(std::size_t(kBesideW) * kBesideH * 3);
        scaler_.scale(picture_.data(), scaled_.data());
        const ViewPicture view = view_->viewAt(frame);
        const std::size_t row = std::size_t(size_.width) * 3;
        for (int y = 0; y < size_.height; ++y) {
            std::uint8_t* out = &rgb_[y * row];
            if (y < kBesideH) std::copy_n(&scaled_[std::size_t(y) * kBesideW * 3], kBesideW * 3, out);
            if (y >= view.height) continue;
            const std::uint8_t* in = &view.rgba[std::size_t(y) * view.width * 4];
            for (int x = 0; x < view.width; ++x) std::copy_n(in + 4 * x, 3, out + 3 * (kBesideW + x));
        }
    }

    bool sendSound() {
        if (sound_.empty() || encoder_.sendAudio(sound_)) return true;
        failEncoding();
        return false;
    }
    void failEncoding() { fail("cannot make the video " + path_ + ": " + encoder_.error()); }

    std::string path_;
    ViewSource* view_;
    VideoSize size_;
    PictureScaler scaler_{3, kBesideW, kBesideH, Filter::Sharp};
    std::vector<std::uint8_t> picture_, scaled_;
    OutputFile file_{path_};  // open while the run writes it; made by this run: removed when the show never starts
    bool begun_ = false;
    std::vector<std::string> args_;
    FfmpegEncoder encoder_;
    FramePicker picker_;
    SoundTrack track_;
    std::vector<std::int16_t> sound_;
    std::vector<std::uint8_t> rgb_;  // black until the first retrace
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
    auto sink = std::make_unique<VideoSink>(options.path, options.fps, options.soundRate.nearestHz(), stop,
                                            options.view, videoSizeOf(options.view));
    std::string error;
    if (!sink->start(*format, options.fps, error)) {
        problems.add(error);
        return nullptr;
    }
    return sink;
}

}  // namespace host
