#include "host/video/ffmpeg_encoder.h"

#include <dirent.h>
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
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/present/problems.h"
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
// exits, nor uses any CPU time, nor changes its file for this long. After a
// stop signal (or the window's close) the user is waiting: ffmpeg is waited
// for only while it works (its processes use a tenth of a core or more), and
// half a second without that gives up on the file; a second stop signal gives
// up at once. Whatever ffmpeg does, its end (from the inputs' end to its exit)
// is not waited for longer than a minute and a second for each minute of the
// show (an mp4's last pass rewrites the whole file).
constexpr auto kStallLimit = std::chrono::seconds(60);
constexpr auto kStoppedStallLimit = std::chrono::milliseconds(500);
constexpr auto kEndLimit = std::chrono::seconds(60);
constexpr double kEndLimitPerShowSecond = 1.0 / 60;
constexpr double kWorkingShare = 0.1;  // of a core
constexpr auto kCpuSampleEvery = std::chrono::milliseconds(100);
// What is kept of ffmpeg's messages, for their first line.
constexpr std::size_t kLogHeadBytes = 1024;
// How often the host is given the chance to handle its window while the show waits.
constexpr auto kKeepAliveEvery = std::chrono::milliseconds(10);
// A killed ffmpeg that does not go (blocked in the kernel, on a stalled
// network file system) is not waited for longer than this.
constexpr auto kReapLimit = std::chrono::seconds(2);

// The bytes of `seconds` of pictures, at least one.
std::size_t videoBytesFor(double seconds, const EncoderStreams& s) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(seconds * s.framesPerSecond))) * s.frameBytes;
}

// ffmpeg's own words for a failure: the first line it wrote, if any, with
// control bytes shown as '?' and cut to a line's length.
std::string firstLine(const std::string& text) {
    constexpr std::size_t kMost = 200;
    std::string line;
    for (const char c : text) {
        if (c != '\n' && c != '\r') {
            if (line.size() < kMost) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
        } else if (!line.empty()) {
            break;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// What the processes of a group have used of the CPU (in clock ticks, their
// reaped children's included), and whether one of them still runs (a zombie
// does not).
struct GroupState {
    std::uint64_t ticks = 0;
    bool running = false;
};

GroupState groupState(pid_t group) {
    GroupState g;
    DIR* proc = opendir("/proc");
    if (!proc) return g;
    while (const dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        const std::string path = std::string("/proc/") + e->d_name + "/stat";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char text[1024];
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n <= 0) continue;
        text[n] = '\0';
        const char* fields = std::strrchr(text, ')');  // after the name, which may hold anything
        char state = 0;
        long pgrp = 0;
        unsigned long long utime = 0, stime = 0;
        long long cutime = 0, cstime = 0;
        if (!fields || std::sscanf(fields + 1, " %c %*d %ld %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %lld %lld",
                                   &state, &pgrp, &utime, &stime, &cutime, &cstime) != 6)
            continue;
        if (pgrp != group) continue;
        g.ticks += utime + stime + static_cast<std::uint64_t>(std::max(0LL, cutime) + std::max(0LL, cstime));
        g.running = g.running || (state != 'Z' && state != 'X');
    }
    closedir(proc);
    return g;
}

}  // namespace

FfmpegEncoder::FfmpegEncoder(const EncoderStreams& streams, StopRequest stop)
    : videoBacklog_(videoBytesFor(kVideoBacklogSeconds, streams)),
      videoBacklogLimit_(videoBytesFor(kVideoBacklogLimitSeconds, streams)),
      audioBacklog_(streams.soundBytesPerSecond * kAudioBacklogSeconds),
      audioBacklogLimit_(streams.soundBytesPerSecond * kAudioBacklogLimitSeconds),
      framesPerSecond_(streams.framesPerSecond),
      frameBytes_(streams.frameBytes),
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
    startStamp_ = stampOf(outputPath);
    videoTaken_ = audioTaken_ = Clock::now();
    videoLastByte_ = audioLastByte_ = Clock::time_point{};
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for ffmpeg: " + errnoText(errno);
        return false;
    }
    video_.fd = pipeFds[1];
    fcntl(video_.fd, F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups; a smaller pipe works too
    fcntl(video_.fd, F_SETFL, O_NONBLOCK);

    int logFds[2];
    if (pipe2(logFds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for ffmpeg's messages: " + errnoText(errno);
        closeFd(video_.fd);
        close(pipeFds[0]);
        return false;
    }
    log_ = logFds[0];
    fcntl(log_, F_SETFL, O_NONBLOCK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, logFds[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);  // none of the show's other files
    // Its own process group: a Ctrl+C at the terminal stops the show, and the
    // show then ends the file, rather than ffmpeg stopping under it; and
    // whatever ffmpeg starts (a wrapper script's real encoder) is in it, so
    // that ending the group ends them all.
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
    close(logFds[1]);
    if (spawned != 0) {
        pid_ = -1;
        error = spawned == ENOENT ? "no ffmpeg program on PATH (install ffmpeg)"
                                  : "cannot start ffmpeg: " + errnoText(spawned);
        return false;
    }
    group_ = pid_;
    return true;
}

bool FfmpegEncoder::sendVideo(std::span<const std::uint8_t> bytes) {
    if (!error_.empty()) return false;
    video_.add(bytes.data(), bytes.size());
    videoBytesSent_ += bytes.size();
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

std::string FfmpegEncoder::afterStop() const {
    return stop_.asked() ? "after the stop signal" : "after the window was closed";
}

// Whether ffmpeg's processes used a tenth of a core or more over about the
// last half second, sampled every tenth of a second (no more often: the
// samples read every process's line in /proc).
bool FfmpegEncoder::working(Clock::time_point now) {
    if (group_ <= 0) return false;
    if (cpu_.empty() || now - cpu_.back().at >= kCpuSampleEvery) {
        cpu_.push_back({now, groupState(group_).ticks});
        while (cpu_.size() > 2 && now - cpu_[1].at >= kStoppedStallLimit) cpu_.erase(cpu_.begin());
    }
    if (cpu_.size() < 2) return false;
    static const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double used = static_cast<double>(cpu_.back().ticks - std::min(cpu_.back().ticks, cpu_.front().ticks));
    const double span = std::chrono::duration<double>(cpu_.back().at - cpu_.front().at).count();
    // At least the share of the whole half second: a short span must show as much.
    return used / ticksPerSecond >=
           kWorkingShare * std::max(span, std::chrono::duration<double>(kStoppedStallLimit).count());
}

// Takes what ffmpeg wrote on its standard error, so that it never waits to
// write more; only the head is kept.
void FfmpegEncoder::readLog() {
    char text[65536];
    while (log_ >= 0) {
        const ssize_t n = read(log_, text, sizeof text);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && errno != EAGAIN)) closeFd(log_);  // ffmpeg and all it started are gone
        if (n <= 0) return;
        if (logHead_.size() < kLogHeadBytes)
            logHead_.append(text, std::min(kLogHeadBytes - logHead_.size(), static_cast<std::size_t>(n)));
    }
}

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
        readLog();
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
        pollfd fds[3];
        nfds_t count = 0;
        if (video_.pending() > 0 && video_.fd >= 0) fds[count++] = {video_.fd, POLLOUT, 0};
        if (audio_.pending() > 0 && audio_.fd >= 0) fds[count++] = {audio_.fd, POLLOUT, 0};
        const nfds_t streams = count;
        if (log_ >= 0) fds[count++] = {log_, POLLIN, 0};
        const int ready = poll(fds, count, audio_.fd < 0 || stop ? 5 : keepAlive_ ? 10 : 100);
        if (ready < 0 && errno != EINTR) return failWith("cannot wait for ffmpeg: " + errnoText(errno));
        const auto now = Clock::now();
        for (nfds_t i = 0; i < streams && ready > 0; ++i) {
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
        if (now > deadline_) return failWith(deadlineText_);
        if (stop && !stopSeen_) {
            stopSeen_ = true;
            lastWork_ = now;
        }
        if (stop && (progress || working(now))) lastWork_ = now;
        if (progress) {
            lastProgress = now;
            continue;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return failWith(exitReason(status));
        }
        if (wait == Wait::WhileTaking && now - lastProgress > kPatience && video_.pending() <= videoBacklogLimit_ &&
            audio_.pending() <= audioBacklogLimit_)
            return true;
        if (stop && stop_.again())
            return failWith(
                "a second stop signal came while ffmpeg took the last of the show; the file is not finished");
        if (stop && now - lastWork_ > kStoppedStallLimit)
            return failWith("ffmpeg took nothing " + afterStop() + "; the file is not finished");
    }
}

FfmpegEncoder::FileStamp FfmpegEncoder::stampOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return {};
    return {st.st_size, static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            S_ISREG(st.st_mode)};
}

// ffmpeg has both streams' ends and finishes its file: waited for while it
// works on it (uses CPU time or changes the file), up to the stall limit
// without either and to the deadline in all; once a stop signal came or the
// window closed, only while it works, and not after a second stop signal.
void FfmpegEncoder::awaitExit() {
    auto lastChange = Clock::now();
    FileStamp seen = stampOf(outputPath_);
    std::uint64_t ticks = groupState(group_).ticks;
    auto lastSample = lastChange;
    for (;;) {
        readLog();
        int status = 0;
        const pid_t got = waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            pid_ = -1;
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                failWith(exitReason(status));
            } else if (const FileStamp now = stampOf(outputPath_);
                       (now.regular || now.size < 0) && (now.size <= 0 || now == startStamp_)) {
                failWith("ffmpeg ended without writing the file" +
                         (firstLine(logHead_).empty() ? "" : ": " + firstLine(logHead_)));
            }
            return;
        }
        if (got < 0 && errno != EINTR) {
            pid_ = -1;
            failWith("cannot wait for ffmpeg: " + errnoText(errno));
            return;
        }
        const auto now = Clock::now();
        if (now > deadline_) {
            failWith(deadlineText_);
            return;
        }
        if (const FileStamp state = stampOf(outputPath_); !(state == seen)) {
            seen = state;
            lastChange = now;
        }
        if (now - lastSample >= kCpuSampleEvery) {
            lastSample = now;
            const std::uint64_t used = groupState(group_).ticks;
            if (used != ticks) lastChange = now;
            ticks = used;
        }
        if (stopped()) {
            if (!stopSeen_) {
                stopSeen_ = true;
                lastWork_ = now;
            }
            if (working(now)) lastWork_ = now;
            if (stop_.again()) {
                failWith("a second stop signal came before ffmpeg had finished the file; it is not finished");
                return;
            }
            if (now - lastWork_ > kStoppedStallLimit) {
                failWith("ffmpeg had not finished the file and did no work on it " + afterStop() +
                         "; it is not finished");
                return;
            }
        }
        if (now - lastChange > kStallLimit) {
            failWith("ffmpeg did not finish the file in a minute after its last input, nor worked on it; stopped it");
            return;
        }
        pollfd log{log_, POLLIN, 0};
        poll(&log, log_ >= 0 ? 1 : 0, 10);
    }
}

bool FfmpegEncoder::finish() {
    const double showSeconds =
        frameBytes_ && framesPerSecond_ > 0 ? static_cast<double>(videoBytesSent_ / frameBytes_) / framesPerSecond_ : 0;
    const auto limit = std::chrono::duration_cast<Clock::duration>(
        kEndLimit + std::chrono::duration<double>(showSeconds * kEndLimitPerShowSecond));
    deadline_ = Clock::now() + limit;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.0f", std::chrono::duration<double>(limit).count());
    deadlineText_ = std::string("ffmpeg had not finished the file ") + seconds +
                    " s after its last input (the limit for a show this long); stopped it";
    if (error_.empty()) pump(0, 0, Wait::UntilEnded);
    closeFd(video_.fd);
    closeFd(audio_.fd);
    if (pid_ > 0 && error_.empty()) awaitExit();
    kill();  // what it made is incomplete anyway, and what it started goes with it
    removeFolder();
    return error_.empty();
}

// Ends ffmpeg's whole process group, and waits (within bounds) until none of
// it runs. The group's number is ffmpeg's own, which stays taken while ffmpeg
// is not reaped or another of the group lives; signalled only then, it
// cannot reach another program that got the number since.
void FfmpegEncoder::kill() {
    if (group_ > 0 && (pid_ > 0 || groupState(group_).running)) ::kill(-group_, SIGKILL);
    const auto until = Clock::now() + kReapLimit;
    while (pid_ > 0) {
        const pid_t got = waitpid(pid_, nullptr, WNOHANG);
        if (got == pid_ || (got < 0 && errno != EINTR)) pid_ = -1;
        if (pid_ < 0 || Clock::now() > until) break;
        poll(nullptr, 0, 5);
    }
    pid_ = -1;
    while (group_ > 0 && groupState(group_).running && Clock::now() <= until) poll(nullptr, 0, 5);
    group_ = -1;
}

bool FfmpegEncoder::failWith(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
}

// ffmpeg closed an input: it is on its way out, with a reason in its log.
std::string FfmpegEncoder::whyReaderLeft() {
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
        readLog();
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
    readLog();
    std::string said = firstLine(logHead_);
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
