#include "host/video.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <samplerate.h>

#include "host/png.h"
#include "host/run.h"
#include "music/player.h"
#include "pc/gf1_regs.h"
#include "pc/vga.h"

extern char** environ;

namespace host {

static_assert(SoundTrack::kRateHz * music::kActiveVoices == pc::gf1::kClockPerVoiceHz);

std::optional<VideoFormat> videoFormatOf(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
    std::string ext(path.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "mkv") return VideoFormat::Lossless;
    if (ext == "mp4") return VideoFormat::Sharing;
    return std::nullopt;
}

pc::Time FramePicker::startOf(std::uint64_t frame) const {
    return fps_ ? pc::periodicEventTime(0, frame, 1, fps_) : pc::VgaTiming::retraceStart(frame);
}

std::uint64_t FramePicker::framesFor(pc::Time retraceTime) {
    const std::uint64_t first = next_;
    while (pickOf(next_) <= retraceTime) ++next_;
    return next_ - first;
}

std::uint64_t FramePicker::framesToEnd(pc::Time end) {
    const std::uint64_t first = next_;
    while (startOf(next_) < end) ++next_;
    return next_ - first;
}

// libsamplerate's streaming converter, one stretch at a time. Its output lags
// its input by the length of its filter; what it holds comes out at the
// stretch's end, and the stretch is then cut or padded to the length its input
// had in time, so that nothing drifts however long the capture.
struct SoundTrack::Resampler {
    SRC_STATE* state = nullptr;
    double rateHz = 0;  // the stretch's input rate, 0 between stretches
    std::uint64_t first = 0;  // the track's frames when the stretch began
    std::uint64_t taken = 0;  // the stretch's input frames so far
    double carry = 0;  // the fraction of a frame the stretches before left over
    std::vector<float> in, out;

    ~Resampler() {
        if (state) src_delete(state);
    }
    double ratio() const { return SoundTrack::kRateHz / rateHz; }
    // The stretch's length at kRateHz so far, whole frames and the fraction.
    std::uint64_t dueFrames() const { return static_cast<std::uint64_t>(std::floor(exactFrames())); }
    double fraction() const { return exactFrames() - std::floor(exactFrames()); }

private:
    double exactFrames() const { return carry + static_cast<double>(taken) * SoundTrack::kRateHz / rateHz; }
};

SoundTrack::SoundTrack() = default;
SoundTrack::~SoundTrack() = default;

bool SoundTrack::add(std::span<const std::int16_t> interleaved, double rateHz, std::vector<std::int16_t>& out) {
    const std::size_t n = interleaved.size() / 2;
    if (n == 0) return true;
    if (rateHz != kRateHz) return convert(interleaved, rateHz, out);
    endStretch(out);
    out.insert(out.end(), interleaved.begin(), interleaved.begin() + static_cast<std::ptrdiff_t>(2 * n));
    frames_ += n;
    return true;
}

// The frames the current stretch is to have by now.
std::uint64_t SoundTrack::stretchDue() const {
    const Resampler* r = resampler_.get();
    return r && r->rateHz != 0 ? r->dueFrames() : 0;
}

// Appends converted frames, never more than the stretch's input covers in time.
void SoundTrack::append(const float* frames, std::size_t count, std::vector<std::int16_t>& out) {
    const std::uint64_t room = resampler_->first + stretchDue() - frames_;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
    const std::size_t at = out.size();
    out.resize(at + 2 * n);
    src_float_to_short_array(frames, out.data() + at, static_cast<int>(2 * n));
    frames_ += n;
}

bool SoundTrack::convert(std::span<const std::int16_t> in, double rateHz, std::vector<std::int16_t>& out) {
    if (!(rateHz > 0) || !src_is_valid_ratio(kRateHz / rateHz)) {
        error_ = "cannot convert the card's sound at " + std::to_string(rateHz) + " Hz";
        return false;
    }
    if (!resampler_) resampler_ = std::make_unique<Resampler>();
    Resampler& r = *resampler_;
    if (rateHz != r.rateHz) {
        endStretch(out);
        int failure = 0;
        if (r.state)
            failure = src_reset(r.state);
        else
            r.state = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &failure);
        if (!r.state || failure != 0) {
            error_ = std::string("cannot start the sound's resampler: ") + src_strerror(failure);
            return false;
        }
        r.rateHz = rateHz;
        r.first = frames_;
        r.taken = 0;
    }
    constexpr std::size_t kBlock = 4096;  // frames converted at a time
    const std::size_t n = in.size() / 2;
    for (std::size_t at = 0; at < n;) {
        const std::size_t count = std::min(n - at, kBlock);
        r.in.resize(2 * count);
        src_short_to_float_array(in.data() + 2 * at, r.in.data(), static_cast<int>(2 * count));
        r.out.resize(2 * (static_cast<std::size_t>(static_cast<double>(count) * r.ratio()) + 64));
        r.taken += count;
        SRC_DATA d{};
        d.data_in = r.in.data();
        d.input_frames = static_cast<long>(count);
        d.data_out = r.out.data();
        d.output_frames = static_cast<long>(r.out.size() / 2);
        d.src_ratio = r.ratio();
        while (d.input_frames > 0) {
            if (const int failure = src_process(r.state, &d); failure != 0) {
                error_ = std::string("cannot convert the card's sound: ") + src_strerror(failure);
                return false;
            }
            append(r.out.data(), static_cast<std::size_t>(d.output_frames_gen), out);
            if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;
            d.data_in += 2 * d.input_frames_used;
            d.input_frames -= d.input_frames_used;
        }
        at += count;
    }
    return true;
}

void SoundTrack::endStretch(std::vector<std::int16_t>& out) {
    if (!resampler_ || resampler_->rateHz == 0) return;
    Resampler& r = *resampler_;
    const float none[2] = {0, 0};
    SRC_DATA d{};
    d.data_in = none;
    d.data_out = r.out.data();
    d.output_frames = static_cast<long>(r.out.size() / 2);
    d.src_ratio = r.ratio();
    d.end_of_input = 1;
    // The filter's tail, a bounded number of rounds.
    for (int round = 0; round < 64 && d.output_frames > 0; ++round) {
        if (src_process(r.state, &d) != 0 || d.output_frames_gen == 0) break;
        append(r.out.data(), static_cast<std::size_t>(d.output_frames_gen), out);
    }
    const std::uint64_t due = r.first + stretchDue();
    if (frames_ < due) {
        out.insert(out.end(), 2 * (due - frames_), 0);
        frames_ = due;
    }
    r.carry = r.fraction();
    r.rateHz = 0;
}

void SoundTrack::fillTo(pc::Time t, std::uint64_t slackFrames, std::vector<std::int16_t>& out) {
    const auto due = static_cast<std::uint64_t>(static_cast<pc::Wide>(t) * kRateHz / pc::kTimeUnitsPerSecond);
    const std::uint64_t held = resampler_ && resampler_->rateHz != 0 ? resampler_->first + stretchDue() - frames_ : 0;
    if (frames_ + held + slackFrames >= due) return;
    endStretch(out);  // no more came at that rate
    if (frames_ >= due) return;
    out.insert(out.end(), 2 * (due - frames_), 0);
    frames_ = due;
}

void SoundTrack::end(pc::Time t, std::vector<std::int16_t>& out) {
    endStretch(out);
    fillTo(t, 0, out);
}

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr std::size_t kFrameBytes = kWidth * kHeight * 3;
// What may wait for ffmpeg, by virtual time, whatever the frame rate: ffmpeg
// takes its two streams in step, by the time of what it last wrote of each,
// and an encoder holds a block of sound (a tenth of a second) before that
// time moves on, so the pictures must be able to run that far ahead of what
// ffmpeg took, or it waits for sound the show has not made while the show
// waits for it to take pictures. Sound may wait 4 s (ffmpeg opens its inputs
// one after the other and reads some frames before it opens the sound's).
// When ffmpeg takes nothing for a moment the show goes on and more may wait,
// up to 2 s of frames and 60 s of sound (on its way out after a failure
// ffmpeg reads on until its readers see more or the end).
constexpr double kVideoBacklogSeconds = 0.5;
constexpr double kVideoBacklogLimitSeconds = 2;
constexpr std::size_t kAudioBacklogBytes = SoundTrack::kRateHz * 4 * 4;
constexpr std::size_t kAudioBacklogLimitBytes = SoundTrack::kRateHz * 4 * 60;
constexpr auto kPatience = std::chrono::milliseconds(100);
// A retrace's worth of sound that may be missing before silence fills it in:
// the card hands over what it rendered at every retrace.
constexpr std::uint64_t kSlackFrames = SoundTrack::kRateHz / 60;
// ffmpeg taking nothing for this long is stuck, not slow; after a stop signal
// the user is waiting, and a shorter silence gives up on the file.
constexpr auto kStallLimit = std::chrono::seconds(60);
constexpr auto kStoppedStallLimit = std::chrono::milliseconds(500);

// The bytes of `seconds` of frames at `fps` (0: every retrace), at least one frame.
std::size_t videoBytesFor(double seconds, unsigned fps) {
    const double rate = fps ? fps : static_cast<double>(pc::VgaTiming::kDotClockHz) / pc::VgaTiming::kDotsPerFrame;
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(seconds * rate))) * kFrameBytes;
}

std::string errnoText(int error) { return std::strerror(error != 0 ? error : EIO); }

// ffmpeg's own words for a failure: the first line it wrote, if any.
std::string firstLine(int fd) {
    char text[1024];
    const ssize_t n = fd < 0 ? -1 : pread(fd, text, sizeof text, 0);
    std::string line;
    for (ssize_t i = 0; i < n; ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            line += text[i];
        else if (!line.empty())
            break;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The ffmpeg process and the two streams it reads: the frames on its standard
// input, the sound through a named pipe in a private folder. Both are written
// without blocking from one loop that waits until either can take more, so
// ffmpeg reading them in any order can never stall the show, and what waits
// is bounded by the backlog limits above.
class Encoder {
public:
    // `fps` as the sink picks frames (0: every retrace), for the backlog's size in time.
    explicit Encoder(unsigned fps)
        : videoBacklog_(videoBytesFor(kVideoBacklogSeconds, fps)),
          videoBacklogLimit_(videoBytesFor(kVideoBacklogLimitSeconds, fps)) {}
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() {
        abandon();
        closeFd(log_);
    }

    // The private folder and the sound pipe in it, before ffmpeg is started.
    bool makeSoundPipe(std::string& error);
    bool start(const std::vector<std::string>& args, std::string& error);
    bool sendVideo(std::span<const std::uint8_t> bytes);
    bool sendAudio(std::span<const std::int16_t> samples);
    // Ends both streams and waits for ffmpeg; false with `error()` when it failed.
    bool finish();
    // Ends ffmpeg without finishing the file, and leaves no process or folder behind.
    void abandon();
    const std::string& error() const { return error_; }
    std::string audioPath() const { return dir_ + "/sound"; }

private:
    struct Stream {
        int fd = -1;
        std::vector<std::uint8_t> bytes;
        std::size_t sent = 0;
        std::size_t pending() const { return bytes.size() - sent; }
        void add(const void* data, std::size_t n) {
            if (sent > 0 && sent >= bytes.size() / 2) {  // what was sent makes room
                bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(sent));
                sent = 0;
            }
            const auto* p = static_cast<const std::uint8_t*>(data);
            bytes.insert(bytes.end(), p, p + n);
        }
    };

    enum class Wait { WhileTaking, UntilEnded };
    bool pump(std::size_t videoLeft, std::size_t audioLeft, Wait wait = Wait::WhileTaking);
    bool openAudio();
    bool writeSome(Stream& s);
    bool failWith(std::string what);
    std::string whyReaderLeft();
    std::string exitReason(int status);
    void closeFd(int& fd);
    void removeFolder();

    std::size_t videoBacklog_, videoBacklogLimit_;
    pid_t pid_ = -1;
    std::string dir_;
    Stream video_, audio_;
    bool audioEnded_ = false;  // written to its end and closed
    int log_ = -1;  // ffmpeg's standard error
    std::string error_;
};

bool Encoder::makeSoundPipe(std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/oddball-video-XXXXXX";
    if (!mkdtemp(templ.data())) {
        error = "cannot make a folder for ffmpeg's sound pipe: " + errnoText(errno);
        return false;
    }
    dir_ = templ;
    if (mkfifo(audioPath().c_str(), 0600) != 0) {
        error = "cannot make ffmpeg's sound pipe: " + errnoText(errno);
        return false;
    }
    return true;
}

bool Encoder::start(const std::vector<std::string>& args, std::string& error) {
    // A reader that went away shows as EPIPE from write, not as a signal.
    signal(SIGPIPE, SIG_IGN);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for ffmpeg: " + errnoText(errno);
        return false;
    }
    video_.fd = pipeFds[1];
    fcntl(video_.fd, F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups; a smaller pipe works too
    fcntl(video_.fd, F_SETFL, O_NONBLOCK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string logPath = dir_ + "/log";

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);  // none of the show's other files
    // Its own process group: a Ctrl+C at the terminal stops the show, and the
    // show then ends the file, rather than ffmpeg stopping under it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&reset, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &reset);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const int spawned = posix_spawnp(&pid_, "ffmpeg", &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    close(pipeFds[0]);
    // The log is read through this, so that its name can go at once.
    log_ = open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    unlink(logPath.c_str());
    if (spawned != 0) {
        pid_ = -1;
        error = spawned == ENOENT ? "no ffmpeg program on PATH (install ffmpeg)"
                                  : "cannot start ffmpeg: " + errnoText(spawned);
        return false;
    }
    return true;
}

bool Encoder::sendVideo(std::span<const std::uint8_t> bytes) {
    if (!error_.empty()) return false;
    video_.add(bytes.data(), bytes.size());
    return pump(videoBacklog_, kAudioBacklogBytes);
}

bool Encoder::sendAudio(std::span<const std::int16_t> samples) {
    if (!error_.empty()) return false;
    audio_.add(samples.data(), samples.size_bytes());  // in the machine's byte order, which ffmpeg is told
    return pump(videoBacklog_, kAudioBacklogBytes);
}

bool Encoder::openAudio() {
    if (audio_.fd >= 0 || audioEnded_) return true;
    // Fails with ENXIO until ffmpeg opens its end.
    audio_.fd = open(audioPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (audio_.fd < 0 && errno != ENXIO) return failWith("cannot open ffmpeg's sound pipe: " + errnoText(errno));
    // Both ends are open: the pipe needs its name no longer, and nothing is
    // left behind however the run ends.
    if (audio_.fd >= 0) removeFolder();
    return true;
}

bool Encoder::writeSome(Stream& s) {
    while (s.pending() > 0) {
        const ssize_t n = write(s.fd, s.bytes.data() + s.sent, s.pending());
        if (n > 0) {
            s.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else {
            return failWith(whyReaderLeft());
        }
    }
    return true;
}

// Writes until no more than `videoLeft` and `audioLeft` bytes wait; or, while
// taking, until ffmpeg takes nothing for a moment, unless the backlog is full,
// or until a stop signal came (what waits is written at the end). Ending,
// each stream is closed as soon as all of it is written, whichever first:
// ffmpeg may want the end of one before it takes the rest of the other.
bool Encoder::pump(std::size_t videoLeft, std::size_t audioLeft, Wait wait) {
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        const bool wasOpen = audio_.fd >= 0;
        if (!openAudio()) return false;
        bool progress = audio_.fd >= 0 && !wasOpen;
        if (wait == Wait::UntilEnded) {
            if (video_.fd >= 0 && video_.pending() == 0) {
                closeFd(video_.fd);
                progress = true;
            }
            if (audio_.fd >= 0 && audio_.pending() == 0) {
                closeFd(audio_.fd);
                audioEnded_ = progress = true;
            }
            if (video_.fd < 0 && audioEnded_) return true;
        } else if (video_.pending() <= videoLeft && audio_.pending() <= audioLeft) {
            return true;
        }
        const bool stopped = stopSignal() != 0;
        if (stopped && wait == Wait::WhileTaking) return true;
        pollfd fds[2];
        nfds_t count = 0;
        if (video_.pending() > 0 && video_.fd >= 0) fds[count++] = {video_.fd, POLLOUT, 0};
        if (audio_.pending() > 0 && audio_.fd >= 0) fds[count++] = {audio_.fd, POLLOUT, 0};
        const int ready = poll(fds, count, audio_.fd < 0 || stopped ? 5 : 100);
        if (ready < 0 && errno != EINTR) return failWith("cannot wait for ffmpeg: " + errnoText(errno));
        const std::size_t before = video_.pending() + audio_.pending();
        for (nfds_t i = 0; i < count && ready > 0; ++i) {
            if (fds[i].revents == 0) continue;
            if (!writeSome(fds[i].fd == video_.fd ? video_ : audio_)) return false;
        }
        if (progress || video_.pending() + audio_.pending() < before) {
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return failWith(exitReason(status));
        }
        const auto idle = std::chrono::steady_clock::now() - lastProgress;
        if (wait == Wait::WhileTaking && idle > kPatience && video_.pending() <= videoBacklogLimit_ &&
            audio_.pending() <= kAudioBacklogLimitBytes)
            return true;
        if (stopped && idle > kStoppedStallLimit)
            return failWith("ffmpeg took nothing after the stop signal; the file is not finished");
        if (idle > kStallLimit) return failWith("ffmpeg took nothing for a minute");
    }
}

bool Encoder::finish() {
    if (error_.empty()) pump(0, 0, Wait::UntilEnded);
    closeFd(video_.fd);
    closeFd(audio_.fd);
    if (pid_ > 0) {
        if (!error_.empty()) kill(pid_, SIGKILL);  // what it made is incomplete anyway
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
        if (error_.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failWith(exitReason(status));
    }
    removeFolder();
    return error_.empty();
}

bool Encoder::failWith(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
}

// ffmpeg closed an input: it is on its way out, with a reason in its log.
std::string Encoder::whyReaderLeft() {
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return exitReason(status);
        }
        poll(nullptr, 0, 10);
    }
    return "ffmpeg stopped reading";
}

std::string Encoder::exitReason(int status) {
    std::string said = firstLine(log_);
    std::string how;
    if (WIFEXITED(status))
        how = "ffmpeg failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    else if (WIFSIGNALED(status))
        how = "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status));
    else
        how = "ffmpeg failed";
    return said.empty() ? how : how + ": " + said;
}

void Encoder::closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void Encoder::abandon() {
    closeFd(video_.fd);
    closeFd(audio_.fd);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
    }
    removeFolder();
}

void Encoder::removeFolder() {
    if (dir_.empty()) return;
    unlink(audioPath().c_str());
    rmdir(dir_.c_str());
    dir_.clear();
}

// ffmpeg's arguments: the two raw inputs, then the encoding for the format.
std::vector<std::string> ffmpegArgs(VideoFormat format, unsigned fps, const std::string& audioPath,
                                    const std::string& outPath) {
    const std::string frameRate =
        fps ? std::to_string(fps)
            : std::to_string(pc::VgaTiming::kDotClockHz) + "/" + std::to_string(pc::VgaTiming::kDotsPerFrame);
    const std::string sampleFormat = std::endian::native == std::endian::little ? "s16le" : "s16be";
    std::vector<std::string> a = {
        // clang-format off
        "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "320x200", "-framerate", frameRate,
        "-probesize", "32", "-i", "pipe:0",
        "-f", sampleFormat, "-sample_rate", std::to_string(SoundTrack::kRateHz), "-channels", "2",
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
    VideoSink(std::string path, unsigned fps) : path_(std::move(path)), encoder_(fps), picker_(fps) {}

    bool start(VideoFormat format, unsigned fps, std::string& error) {
        // The file must be writable before the show starts; ffmpeg opens it only later.
        struct stat st {};
        const bool existed = stat(path_.c_str(), &st) == 0;
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = "cannot write the video file " + path_ + ": " + errnoText(errno);
            return false;
        }
        close(fd);
        std::string why;
        if (encoder_.makeSoundPipe(why) && encoder_.start(ffmpegArgs(format, fps, encoder_.audioPath(), path_), why))
            return true;
        if (!existed) unlink(path_.c_str());
        error = "cannot make the video " + path_ + ": " + why;
        return false;
    }

    void frame(const pc::Frame& frame) override {
        sound_.clear();
        track_.fillTo(frame.time, kSlackFrames, sound_);
        if (!sendSound()) return;
        frameToRgb(frame, rgb_.data());
        for (std::uint64_t n = picker_.framesFor(frame.time); n > 0; --n)
            if (!encoder_.sendVideo(rgb_)) return failEncoding();
    }

    void audio(std::span<const std::int16_t> frames, double rateHz) override {
        sound_.clear();
        if (track_.add(frames, rateHz, sound_))
            sendSound();
        else
            fail("cannot make the video " + path_ + ": " + track_.error());
    }

    void finish(pc::Time end) override {
        if (!failed()) {
            sound_.clear();
            track_.end(end, sound_);
            bool ok = sendSound();
            for (std::uint64_t n = picker_.framesToEnd(end); ok && n > 0; --n) ok = encoder_.sendVideo(rgb_);
        }
        if (!encoder_.finish() && !failed()) failEncoding();
    }

    void discard() override {
        encoder_.abandon();  // first, so that ffmpeg cannot make the file again
        removeOutputFile(path_);
    }

private:
    bool sendSound() {
        if (sound_.empty() || encoder_.sendAudio(sound_)) return true;
        failEncoding();
        return false;
    }
    void failEncoding() { fail("cannot make the video " + path_ + ": " + encoder_.error()); }

    std::string path_;
    Encoder encoder_;
    FramePicker picker_;
    SoundTrack track_;
    std::vector<std::int16_t> sound_;
    std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(kFrameBytes, 0);  // black until the first retrace
};

}  // namespace

std::unique_ptr<Sink> makeVideoSink(const Config& config, std::string& error) {
    const std::optional<VideoFormat> format = videoFormatOf(config.videoPath);
    if (!format) {
        error = "the video file " + config.videoPath + " needs the extension .mkv or .mp4";
        return nullptr;
    }
    auto sink = std::make_unique<VideoSink>(config.videoPath, config.videoFps);
    if (!sink->start(*format, config.videoFps, error)) return nullptr;
    return sink;
}

}  // namespace host
