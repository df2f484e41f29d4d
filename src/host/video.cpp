#include "host/video.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "host/png.h"
#include "pc/vga.h"

extern char** environ;

namespace host {

std::optional<VideoKind> videoKind(const std::string& path) {
    auto endsWith = [&](const char* ext) {
        const std::size_t n = std::strlen(ext);
        return path.size() > n && path.compare(path.size() - n, n, ext) == 0;
    };
    if (endsWith(".mkv")) return VideoKind::Lossless;
    if (endsWith(".mp4")) return VideoKind::Sharing;
    return std::nullopt;
}

std::string findOnPath(const std::string& program, const char* path) {
    if (!path) return {};
    const std::string dirs = path;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = to > from ? dirs.substr(from, to - from) : ".";
        const std::string candidate = dir + "/" + program;
        struct stat st{};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (to == dirs.size()) return {};
        from = to + 1;
    }
}

std::vector<std::string> ffmpegArguments(VideoKind kind, const std::string& audioPipe, int audioRateHz,
                                         int framesPerSecond, const std::string& out) {
    const std::string rate = framesPerSecond > 0 ? std::to_string(framesPerSecond)
                                                 : std::to_string(pc::VgaTiming::kDotClockHz) + "/" +
                                                       std::to_string(pc::VgaTiming::kDotsPerFrame);
    std::vector<std::string> a = {
        "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        // Both inputs are raw with their formats given: ffmpeg need not read
        // ahead to learn them, which would leave the other input waiting.
        "-probesize", "32", "-analyzeduration", "0",
        "-thread_queue_size", "64", "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", "320x200",
        "-framerate", rate, "-i", "pipe:0",
        "-probesize", "32", "-analyzeduration", "0",
        "-thread_queue_size", "64", "-f", "s16le", "-ar", std::to_string(audioRateHz), "-ac", "2",
        "-i", audioPipe,
        "-map", "0:v", "-map", "1:a",
    };
    const std::vector<std::string> lossless = {"-vf", "setsar=5/6", "-c:v", "ffv1", "-level", "3",
                                               "-c:a", "flac", "-f", "matroska"};
    // Whole pixels 4 times over, then the 1.2 row stretch blended: sharp, so
    // the encoder has clean edges to keep.
    const std::vector<std::string> sharing = {
        "-vf", "scale=1280:800:flags=neighbor,scale=1280:960:flags=bilinear,setsar=1",
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-movflags", "+faststart", "-f", "mp4"};
    const auto& tail = kind == VideoKind::Lossless ? lossless : sharing;
    a.insert(a.end(), tail.begin(), tail.end());
    a.push_back(out);
    return a;
}

pc::Time VideoClock::frameStart(std::uint64_t j) const {
    if (fps_ > 0) return pc::periodicEventTime(0, j, 1, static_cast<std::uint64_t>(fps_));
    return j == 0 ? 0 : pc::VgaTiming::retraceStart(j);
}

std::uint64_t VideoClock::framesBefore(pc::Time t) const {
    if (t == 0) return 0;
    // Frames 0..n-1 begin before t: n - 1 is the last event at or before t - 1.
    if (fps_ > 0) return pc::periodicEventsUntil(0, t - 1, 1, static_cast<std::uint64_t>(fps_)) + 1;
    return pc::VgaTiming::lastRetraceAt(t - 1) + 1;
}

std::uint64_t audioFramesBefore(pc::Time t, std::uint64_t rateHz) {
    const pc::Wide n = static_cast<pc::Wide>(t) * rateHz;
    return static_cast<std::uint64_t>((n + pc::kTimeUnitsPerSecond - 1) / pc::kTimeUnitsPerSecond);
}

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr double kNoCardRateHz = 44100;  // the card's rate at power-up, and the rate of a run without one
// What each stream may run ahead of ffmpeg's reading: about a second of
// pictures (ffmpeg reads half a second of sound ahead when it starts) and
// half a minute of sound.
constexpr std::size_t kVideoBufferBytes = 72 * 320 * 200 * 3;
constexpr std::size_t kAudioBufferBytes = 4 << 20;

std::string because() { return std::string(": ") + std::strerror(errno); }

// One input's way to ffmpeg: a bounded buffer that a thread of its own
// empties into a pipe. ffmpeg reads its inputs in an order of its own (when
// it starts, it reads ahead in one while the other waits), so neither stream
// may wait for the other: the show waits only when a buffer is full.
class PipeWriter {
public:
    // Writes to `fd`, or to the named pipe at `path` once ffmpeg opens it.
    PipeWriter(int fd, std::string path, std::size_t capacityBytes)
        : path_(std::move(path)), buffer_(capacityBytes), fd_(fd) {
        if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] {
            run();
            done_ = true;
        });
    }
    ~PipeWriter() {
        abandon();
        close();
    }

    // False when ffmpeg stopped reading.
    bool push(const void* data, std::size_t n) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::unique_lock<std::mutex> lock(mutex_);
        while (n > 0) {
            spaceFreed_.wait(lock, [&] { return broken_ || count_ < buffer_.size(); });
            if (broken_) return false;
            const std::size_t tail = (head_ + count_) % buffer_.size();
            const std::size_t room = std::min({n, buffer_.size() - count_, buffer_.size() - tail});
            std::memcpy(buffer_.data() + tail, bytes, room);
            count_ += room;
            bytes += room;
            n -= room;
            dataReady_.notify_one();
        }
        return true;
    }

    // Sends what is left, then closes the pipe: ffmpeg sees the input end.
    void finishSending() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        dataReady_.notify_one();
    }
    bool done() const { return done_; }
    void close() {
        finishSending();
        if (thread_.joinable()) thread_.join();
    }
    // ffmpeg has gone: nothing more will be read.
    void abandon() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            broken_ = true;
        }
        spaceFreed_.notify_all();
        dataReady_.notify_one();
    }

private:
    bool broken() {
        std::lock_guard<std::mutex> lock(mutex_);
        return broken_;
    }

    void run() {
        // Opening a named pipe's writing end blocks until a reader comes;
        // asked without blocking, it is retried until ffmpeg opens it or goes.
        while (fd_ < 0) {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0 && (errno != ENXIO || broken())) return fail();
            if (fd_ < 0) usleep(2000);
        }
        for (;;) {
            std::size_t n = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                dataReady_.wait(lock, [&] { return broken_ || closing_ || count_ > 0; });
                if (broken_ || count_ == 0) break;
                n = std::min(count_, buffer_.size() - head_);
            }
            // Only this thread moves head_, and the bytes up to count_ stay put.
            if (!writeAll(buffer_.data() + head_, n)) return fail();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                head_ = (head_ + n) % buffer_.size();
                count_ -= n;
            }
            spaceFreed_.notify_all();
        }
        ::close(fd_);
        fd_ = -1;
    }

    bool writeAll(const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd_, p, n);
            if (w > 0) {
                p += w;
                n -= static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
            pollfd pfd{fd_, POLLOUT, 0};
            poll(&pfd, 1, 100);
            if (broken()) return false;
        }
        return true;
    }

    void fail() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        abandon();
    }

    std::string path_;
    std::vector<std::uint8_t> buffer_;
    int fd_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable dataReady_, spaceFreed_;
    std::size_t head_ = 0, count_ = 0;
    bool closing_ = false, broken_ = false;
    std::atomic<bool> done_{false};
};

class VideoSink final : public Sink {
public:
    VideoSink(std::string ffmpeg, std::string path, VideoKind kind, int fps)
        : ffmpeg_(std::move(ffmpeg)), path_(std::move(path)), kind_(kind), fps_(fps), clock_(fps) {
        held_.assign(kWidth * kHeight * 3, 0);  // the screen before the first retrace: black
    }
    ~VideoSink() override { stop(); }

    void frame(const pc::Frame& frame) override {
        if (!started_ && !start()) return;
        padSilence(frame.time);
        if (!sendFramesBefore(frame.time)) return;
        frameToRgb(frame, held_.data());
    }

    void audio(std::span<const std::int16_t> frames, double rateHz) override {
        if (!started_) {
            firstRateHz_ = rateHz;
            pending_.insert(pending_.end(), frames.begin(), frames.end());  // the sound before the first picture
            return;
        }
        sawAudio_ = true;
        sendAudio(frames.data(), frames.size() / 2, rateHz);
    }

    void finish(pc::Time end) override {
        if (finished_) return;
        if (!started_ && !failed()) start();
        if (started_ && !failed()) {
            padSilence(end);
            sendFramesBefore(end + 1);
        }
        finished_ = true;
        stop();
    }

private:
    bool start() {
        started_ = true;
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/oddball-video-XXXXXX";
        if (!mkdtemp(dir.data())) return failWith("cannot make a folder for the video's sound pipe" + because());
        dir_ = dir;
        const std::string fifo = dir_ + "/sound";
        if (mkfifo(fifo.c_str(), 0600) != 0) return failWith("cannot make the video's sound pipe" + because());
        rateHz_ = static_cast<std::uint64_t>(std::lround(firstRateHz_ > 0 ? firstRateHz_ : kNoCardRateHz));
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, nullptr);  // a write to a vanished ffmpeg fails with EPIPE instead
        if (!spawn(fifo)) return false;
        audio_ = std::make_unique<PipeWriter>(-1, fifo, kAudioBufferBytes);
        if (!pending_.empty()) {
            sawAudio_ = true;
            sendAudio(pending_.data(), pending_.size() / 2, firstRateHz_);
            pending_.clear();
            pending_.shrink_to_fit();
        }
        return !failed();
    }

    bool spawn(const std::string& fifo) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return failWith("cannot start ffmpeg" + because());
        log_ = dir_ + "/ffmpeg.log";
        std::vector<std::string> args = ffmpegArguments(kind_, fifo, static_cast<int>(rateHz_), fps_, path_);
        args.insert(args.begin(), "ffmpeg");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // ffmpeg gets none of our other files
        const int err = posix_spawn(&child_, ffmpeg_.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[0]);
        if (err != 0) {
            ::close(pipeFds[1]);
            child_ = -1;
            errno = err;
            return failWith("cannot start " + ffmpeg_ + because());
        }
        video_ = std::make_unique<PipeWriter>(pipeFds[1], "", kVideoBufferBytes);
        return true;
    }

    // Every frame that begins before t shows the picture held since the last retrace.
    bool sendFramesBefore(pc::Time t) {
        const std::uint64_t due = clock_.framesBefore(t);
        for (; sent_ < due; ++sent_)
            if (!writeVideo()) return false;
        return true;
    }

    bool writeVideo() {
        if (!video_->push(held_.data(), held_.size()))
            return failWith("ffmpeg stopped taking the video's pictures" + ffmpegSays());
        return true;
    }

    // Without a card there is no sound: silence at the card's power-up rate
    // keeps the sound as long as the pictures.
    void padSilence(pc::Time t) {
        if (sawAudio_ || failed()) return;
        const std::uint64_t due = audioFramesBefore(t, rateHz_);
        static const std::vector<std::int16_t> zeros(8192);
        while (audioOut_ < due) {
            const std::uint64_t n = std::min<std::uint64_t>(due - audioOut_, zeros.size() / 2);
            if (!pushAudio(zeros.data(), n)) return;
        }
    }

    // At the stream's rate the frames go as they are; at any other (the card
    // changed its voice count) each output frame repeats the input frame it
    // falls in, the position carried exactly from frame to frame.
    void sendAudio(const std::int16_t* frames, std::size_t n, double rateHz) {
        if (failed()) return;
        if (rateHz == static_cast<double>(rateHz_)) {
            pushAudio(frames, n);
            return;
        }
        if (rateHz != segmentRateHz_) {
            segmentRateHz_ = rateHz;
            segmentIn_ = segmentOut_ = 0;
        }
        for (std::size_t i = 0; i < n && !failed(); ++i) {
            ++segmentIn_;
            const auto due = static_cast<std::uint64_t>(std::floor(segmentIn_ * static_cast<double>(rateHz_) / rateHz));
            for (; segmentOut_ < due; ++segmentOut_) pushAudio(frames + 2 * i, 1);
        }
    }

    bool pushAudio(const std::int16_t* frames, std::uint64_t n) {
        if (!audio_ || !audio_->push(frames, n * 4)) return failWith("ffmpeg stopped taking the video's sound" + ffmpegSays());
        audioOut_ += n;
        return true;
    }

    // Ends the pictures and the sound and waits for ffmpeg to write the file.
    void stop() {
        int status = 0;
        bool reaped = false;
        for (PipeWriter* w : {video_.get(), audio_.get()}) {
            if (!w) continue;
            if (failed()) w->abandon();
            w->finishSending();
        }
        // An ffmpeg that died before reading everything must not keep us waiting.
        auto sending = [&] { return (video_ && !video_->done()) || (audio_ && !audio_->done()); };
        while (sending() && child_ > 0 && !reaped) {
            reaped = waitpid(child_, &status, WNOHANG) == child_;
            if (!reaped) usleep(1000);
        }
        video_.reset();  // abandons what is left when ffmpeg is gone, and joins
        audio_.reset();
        if (child_ > 0) {
            while (!reaped && waitpid(child_, &status, 0) < 0 && errno == EINTR) {}
            child_ = -1;
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && !failed())
                fail("ffmpeg could not make the video " + path_ + ffmpegSays());
        }
        if (!dir_.empty()) {
            std::remove((dir_ + "/sound").c_str());
            if (!log_.empty()) std::remove(log_.c_str());
            rmdir(dir_.c_str());
            dir_.clear();
        }
    }

    // ffmpeg's last line of complaint, if it left one.
    std::string ffmpegSays() const {
        std::ifstream in(log_);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty()) last = line;
        return last.empty() ? std::string() : ": " + last;
    }

    bool failWith(const std::string& what) {
        if (!failed()) fail(what);
        if (audio_) audio_->abandon();
        if (video_) video_->abandon();
        return false;
    }

    std::string ffmpeg_, path_;
    VideoKind kind_;
    int fps_;
    VideoClock clock_;
    std::vector<std::uint8_t> held_;
    std::vector<std::int16_t> pending_;
    std::string dir_, log_;
    std::unique_ptr<PipeWriter> video_, audio_;
    pid_t child_ = -1;
    bool started_ = false, finished_ = false, sawAudio_ = false;
    double firstRateHz_ = 0, segmentRateHz_ = 0;
    std::uint64_t rateHz_ = 0, sent_ = 0, audioOut_ = 0, segmentIn_ = 0, segmentOut_ = 0;
};

}  // namespace

std::unique_ptr<Sink> makeVideoSink(const Config& config, std::string& error) {
    const std::optional<VideoKind> kind = videoKind(config.videoPath);
    if (!kind) {
        error = "--video needs a file name ending in .mkv or .mp4: " + config.videoPath;
        return nullptr;
    }
    const std::string ffmpeg = findOnPath("ffmpeg", std::getenv("PATH"));
    if (ffmpeg.empty()) {
        error = "cannot make the video " + config.videoPath + ": the ffmpeg program is not on PATH";
        return nullptr;
    }
    // Fail now, before the show, when the file cannot be written at all.
    const int fd = ::open(config.videoPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write the video " + config.videoPath + because();
        return nullptr;
    }
    ::close(fd);
    return std::make_unique<VideoSink>(ffmpeg, config.videoPath, *kind, static_cast<int>(config.videoFps));
}

}  // namespace host
