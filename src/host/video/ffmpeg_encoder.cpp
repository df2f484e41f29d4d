#include "host/video/ffmpeg_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/session/stop_request.h"

extern char** environ;

namespace host {
namespace {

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
constexpr std::size_t kAudioBacklogSeconds = 4;
constexpr std::size_t kAudioBacklogLimitSeconds = 60;
constexpr auto kPatience = std::chrono::milliseconds(100);
// ffmpeg taking nothing of a stream that waits for it for this long, measured
// from the last byte it took of that stream, whatever the show did meanwhile,
// is stuck, not slow; so is one that, having both streams' ends, neither
// exits nor changes its file for this long. After a stop signal (or the
// window's close) the user is waiting, and a shorter silence gives up on the
// file; a finished file is not waited for at all then.
constexpr auto kStallLimit = std::chrono::seconds(60);
constexpr auto kStoppedStallLimit = std::chrono::milliseconds(500);
// How often the host is given the chance to handle its window while the show waits.
constexpr auto kKeepAliveEvery = std::chrono::milliseconds(10);
// A killed ffmpeg that does not go (blocked in the kernel, on a stalled
// network file system) is not waited for longer than this.
constexpr auto kReapLimit = std::chrono::seconds(2);

// The bytes of `seconds` of pictures, at least one.
std::size_t videoBytesFor(double seconds, const EncoderStreams& s) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(seconds * s.framesPerSecond))) * s.frameBytes;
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

}  // namespace

FfmpegEncoder::FfmpegEncoder(const EncoderStreams& streams, StopRequest stop)
    : videoBacklog_(videoBytesFor(kVideoBacklogSeconds, streams)),
      videoBacklogLimit_(videoBytesFor(kVideoBacklogLimitSeconds, streams)),
      audioBacklog_(streams.soundBytesPerSecond * kAudioBacklogSeconds),
      audioBacklogLimit_(streams.soundBytesPerSecond * kAudioBacklogLimitSeconds),
      stop_(std::move(stop)) {}

FfmpegEncoder::~FfmpegEncoder() {
    abandon();
    closeFd(log_);
}

bool FfmpegEncoder::findProgram(std::string& error) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        const std::string dir = to > from ? dirs.substr(from, to - from) : ".";
        const std::string program = dir + "/ffmpeg";
        struct stat st {};
        if (stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(program.c_str(), X_OK) == 0) return true;
        from = to + 1;
    }
    error = "no ffmpeg program on PATH (install ffmpeg)";
    return false;
}

bool FfmpegEncoder::makeSoundPipe(std::string& error) {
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

bool FfmpegEncoder::start(const std::vector<std::string>& args, const std::string& outputPath, std::string& error) {
    outputPath_ = outputPath;
    videoTaken_ = audioTaken_ = Clock::now();
    videoLastByte_ = audioLastByte_ = Clock::time_point{};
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

bool FfmpegEncoder::sendVideo(std::span<const std::uint8_t> bytes) {
    if (!error_.empty()) return false;
    video_.add(bytes.data(), bytes.size());
    return pump(videoBacklog_, audioBacklog_);
}

bool FfmpegEncoder::sendAudio(std::span<const std::int16_t> samples) {
    if (!error_.empty()) return false;
    audio_.add(samples.data(), samples.size_bytes());  // in the machine's byte order, which ffmpeg is told
    return pump(videoBacklog_, audioBacklog_);
}

bool FfmpegEncoder::openAudio() {
    if (audio_.fd >= 0 || audioEnded_) return true;
    // Fails with ENXIO until ffmpeg opens its end.
    audio_.fd = open(audioPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (audio_.fd < 0 && errno != ENXIO) return failWith("cannot open ffmpeg's sound pipe: " + errnoText(errno));
    // Both ends are open: the pipe needs its name no longer, and nothing is
    // left behind however the run ends.
    if (audio_.fd >= 0) removeFolder();
    return true;
}

bool FfmpegEncoder::writeSome(Stream& s) {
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

void FfmpegEncoder::waitWith(std::function<bool()> keepAlive) { keepAlive_ = std::move(keepAlive); }

bool FfmpegEncoder::stopped() {
    if (!closed_ && keepAlive_) {
        const auto now = Clock::now();
        if (now - lastKeepAlive_ >= kKeepAliveEvery) {
            lastKeepAlive_ = now;
            closed_ = !keepAlive_();
        }
    }
    return closed_ || stop_.asked();
}

std::string FfmpegEncoder::stopName() const { return stop_.asked() ? "the stop signal" : "the window was closed"; }

// A stream that has nothing waiting, or has ended, waits for nobody: its
// clock starts again. Else it is stuck when ffmpeg took none of it for the
// stall limit; the line names which, and says whether ffmpeg went on taking
// the other.
bool FfmpegEncoder::checkStall(Clock::time_point now) {
    const bool videoWaits = video_.pending() > 0, audioWaits = audio_.pending() > 0 && !audioEnded_;
    if (!videoWaits) videoTaken_ = now;
    if (!audioWaits) audioTaken_ = now;
    const bool videoStuck = now - videoTaken_ > kStallLimit, audioStuck = now - audioTaken_ > kStallLimit;
    if (!videoStuck && !audioStuck) return true;
    const bool tookVideo = now - videoLastByte_ < kStallLimit / 2, tookAudio = now - audioLastByte_ < kStallLimit / 2;
    if (audioStuck && tookVideo) return failWith("ffmpeg took none of the sound for a minute (it took the pictures)");
    if (videoStuck && tookAudio) return failWith("ffmpeg took none of the pictures for a minute (it took the sound)");
    return failWith("ffmpeg took nothing for a minute");
}

// Writes until no more than `videoLeft` and `audioLeft` bytes wait; or, while
// taking, until ffmpeg takes nothing for a moment, unless the backlog is full,
// or until a stop signal came or the window closed (what waits is written at
// the end). Ending, each stream is closed as soon as all of it is written,
// whichever first: ffmpeg may want the end of one before it takes the rest of
// the other. Meanwhile the host keeps its window alive.
bool FfmpegEncoder::pump(std::size_t videoLeft, std::size_t audioLeft, Wait wait) {
    auto lastProgress = Clock::now();
    for (;;) {
        const bool wasOpen = audio_.fd >= 0;
        if (!openAudio()) return false;
        if (audio_.fd >= 0 && !wasOpen) audioTaken_ = audioLastByte_ = lastProgress = Clock::now();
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
        const bool stop = stopped();
        if (stop && wait == Wait::WhileTaking) return true;
        pollfd fds[2];
        nfds_t count = 0;
        if (video_.pending() > 0 && video_.fd >= 0) fds[count++] = {video_.fd, POLLOUT, 0};
        if (audio_.pending() > 0 && audio_.fd >= 0) fds[count++] = {audio_.fd, POLLOUT, 0};
        const int ready = poll(fds, count, audio_.fd < 0 || stop ? 5 : keepAlive_ ? 10 : 100);
        if (ready < 0 && errno != EINTR) return failWith("cannot wait for ffmpeg: " + errnoText(errno));
        const auto now = Clock::now();
        for (nfds_t i = 0; i < count && ready > 0; ++i) {
            if (fds[i].revents == 0) continue;
            Stream& s = fds[i].fd == video_.fd ? video_ : audio_;
            const std::size_t before = s.pending();
            if (!writeSome(s)) return false;
            if (s.pending() < before) {
                (&s == &video_ ? videoTaken_ : audioTaken_) = now;
                (&s == &video_ ? videoLastByte_ : audioLastByte_) = now;
                progress = true;
            }
        }
        if (!checkStall(now)) return false;
        if (progress) {
            lastProgress = now;
            continue;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return failWith(exitReason(status));
        }
        const auto idle = now - lastProgress;
        if (wait == Wait::WhileTaking && idle > kPatience && video_.pending() <= videoBacklogLimit_ &&
            audio_.pending() <= audioBacklogLimit_)
            return true;
        if (stop && idle > kStoppedStallLimit)
            return failWith("ffmpeg took nothing after " + stopName() + "; the file is not finished");
    }
}

namespace {

// What ffmpeg did to its file last: a change in size or time is progress.
struct FileState {
    off_t size = -1;
    timespec modified{};
    bool operator==(const FileState& o) const {
        return size == o.size && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileState stateOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return {};
    return {st.st_size, st.st_mtim};
}

}  // namespace

// ffmpeg has both streams' ends and finishes its file: waited for while it
// works on the file, up to the stall limit without a change to it, or half a
// second once a stop signal came or the window closed.
void FfmpegEncoder::awaitExit() {
    auto lastChange = Clock::now();
    FileState seen = stateOf(outputPath_);
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            pid_ = -1;
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failWith(exitReason(status));
            return;
        }
        if (got < 0 && errno != EINTR) {
            pid_ = -1;
            failWith("cannot wait for ffmpeg: " + errnoText(errno));
            return;
        }
        const auto now = Clock::now();
        if (const FileState state = stateOf(outputPath_); !(state == seen)) {
            seen = state;
            lastChange = now;
        }
        if (stopped() && now - lastChange > kStoppedStallLimit) {
            failWith("ffmpeg had not finished the file when " + stopName() + " came; it is not finished");
            return;
        }
        if (now - lastChange > kStallLimit) {
            failWith("ffmpeg did not finish the file in a minute after its last input, nor changed it; stopped it");
            return;
        }
        poll(nullptr, 0, 10);
    }
}

bool FfmpegEncoder::finish() {
    if (error_.empty()) pump(0, 0, Wait::UntilEnded);
    closeFd(video_.fd);
    closeFd(audio_.fd);
    if (pid_ > 0 && error_.empty()) awaitExit();
    kill();  // what it made is incomplete anyway
    removeFolder();
    return error_.empty();
}

void FfmpegEncoder::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    const auto until = Clock::now() + kReapLimit;
    for (;;) {
        const pid_t got = waitpid(pid_, nullptr, WNOHANG);
        if (got == pid_ || (got < 0 && errno != EINTR) || Clock::now() > until) break;
        poll(nullptr, 0, 5);
    }
    pid_ = -1;
}

bool FfmpegEncoder::failWith(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
}

// ffmpeg closed an input: it is on its way out, with a reason in its log.
std::string FfmpegEncoder::whyReaderLeft() {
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

std::string FfmpegEncoder::exitReason(int status) {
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

void FfmpegEncoder::closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void FfmpegEncoder::abandon() {
    closeFd(video_.fd);
    closeFd(audio_.fd);
    kill();
    removeFolder();
}

void FfmpegEncoder::removeFolder() {
    if (dir_.empty()) return;
    unlink(audioPath().c_str());
    rmdir(dir_.c_str());
    dir_.clear();
}

}  // namespace host
