/*
 * Passes each frame, stretch of sound and trace line to the requested outputs first and then to
 * the host that shows the run. Outputs are opened before the show starts, and if one cannot be,
 * those already made are discarded. During the run a failing output only records its error; the
 * next time report then answers with a power-off, which ends the show. After that the outputs are
 * finished once with the end time, and their errors are joined into one text and settle the exit
 * code together with a stop signal.
 */
#include "host/capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/png.h"
#include "host/video.h"
#include "host/wav.h"

namespace host {

void Capture::add(std::unique_ptr<Sink> sink) {
    tracing_ = tracing_ || sink->wantsTrace();
    sinks_.push_back(std::move(sink));
}

bool Capture::failed() const {
    return std::any_of(sinks_.begin(), sinks_.end(), [](const auto& s) { return s->failed(); });
}

std::vector<std::string> Capture::finish(pc::Time end) {
    std::vector<std::string> problems;
    for (auto& s : sinks_) {
        if (!finished_) s->finish(end);
        problems.insert(problems.end(), s->errors().begin(), s->errors().end());
    }
    finished_ = true;
    return problems;
}

void Capture::discard() {
    if (!finished_)
        for (auto& s : sinks_) s->discard();
    finished_ = true;
}

void removeOutputFile(const std::string& path) {
    struct stat st {};
    // `lstat` looks at the link itself, so a path that is a symbolic link fails the test and
    // stays, as does its target.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
}

void Capture::presentFrame(const pc::Frame& frame) {
    for (auto& s : sinks_)
        if (!s->failed()) s->frame(frame);
    inner_.presentFrame(frame);
}

void Capture::playAudio(std::span<const std::int16_t> frames, double rateHz) {
    for (auto& s : sinks_)
        if (!s->failed()) s->audio(frames, rateHz);
    inner_.playAudio(frames, rateHz);
}

pc::HostAnswer Capture::timePassed(pc::Time now) {
    // Here a failed output or a stop signal ends the run: the sinks themselves cannot stop it, and
    // the inner host is not asked any more.
    if (failed() || stopSignal() != 0) return {.powerOff = true};
    return inner_.timePassed(now);
}

void Capture::traceEvent(pc::Time t, std::string_view line) {
    for (auto& s : sinks_)
        if (s->wantsTrace() && !s->failed()) s->traceLine(t, line);
    if (inner_.tracing()) inner_.traceEvent(t, line);
}

namespace {

// A cause of 0 means that the failing call left no `errno`; it is reported as an I/O error, not as
// a success.
std::string because(int error) { return std::string(": ") + std::strerror(error != 0 ? error : EIO); }

// The pictures at the requested times: the first retrace at or after each.
class ShotSink final : public Sink {
public:
    ShotSink(const std::vector<double>& seconds, std::string outDir) : outDir_(std::move(outDir)) {
        for (double s : seconds) shots_.push_back({pc::secondsToTime(s), s});
        // `frame` walks the list with one index that never goes back, so the times have to ascend
        // whatever order they were given in.
        std::sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
    }

    void frame(const pc::Frame& frame) override {
        // A loop, since one frame can serve several shots: with shots at 1.000 and 1.005 s and
        // frames at 0.995 and 1.009 s, the second frame is saved for both.
        while (next_ < shots_.size() && shots_[next_].at <= frame.time && !failed()) {
            const std::string path = pathOf(shots_[next_]);
            if (!writePng(path, frame)) fail("cannot write the shot " + path + because(errno));
            ++next_;
        }
    }
    void finish(pc::Time end) override {
        // After a failed write the run was cut short, so shots still to come are not reported as
        // well.
        if (failed()) return;
        for (std::size_t i = next_; i < shots_.size(); ++i) {
            char when[32];
            std::snprintf(when, sizeof when, "%g", shots_[i].seconds);
            fail(std::string("the shot at ") + when + " s (" + pathOf(shots_[i]) +
                 ") was not taken: the show ended at " + formatSeconds(end) + " s");
        }
    }

private:
    struct Shot {
        pc::Time at;
        double seconds;
    };
    std::string pathOf(const Shot& s) const { return outDir_ + "/" + shotFileName(s.seconds); }

    std::string outDir_;
    std::vector<Shot> shots_;
    std::size_t next_ = 0;
};

// The card's line output.
class WavSink final : public Sink {
public:
    explicit WavSink(std::string path) : path_(std::move(path)) {}
    bool open() { return wav_.open(path_); }
    int error() const { return wav_.error(); }

    void audio(std::span<const std::int16_t> frames, double rateHz) override {
        // Adding 0.5 before the cut to an integer rounds to the nearest rate: 22,222.7 gives
        // 22,223.
        if (!wav_.append(frames, static_cast<std::uint32_t>(rateHz + 0.5))) failedWriting();
    }
    void finish(pc::Time) override {
        // The close comes before the `failed` test, so a file whose writing failed is closed too,
        // but gets no second message.
        if (wav_.isOpen() && !wav_.close() && !failed()) failedWriting();
    }
    void discard() override { removeOutputFile(path_); }  // the writer closes it without a header

private:
    void failedWriting() { fail("cannot write the WAV file " + path_ + because(wav_.error())); }

    std::string path_;
    WavWriter wav_;
};

// One line per show event: SECONDS EVENT ARGS, each line written as it comes
// so that a full disk stops the run at once.
class TraceSink final : public Sink {
public:
    explicit TraceSink(std::string path) : path_(std::move(path)) {}
    ~TraceSink() override {
        if (file_) std::fclose(file_);
    }
    bool open() {
        file_ = std::fopen(path_.c_str(), "w");
        // With line buffering a write error comes back from the `fprintf` that ended the line,
        // where full buffering would hide it until later.
        if (file_) std::setvbuf(file_, nullptr, _IOLBF, 0);
        return file_ != nullptr;
    }

    bool wantsTrace() const override { return true; }
    void traceLine(pc::Time t, std::string_view line) override {
        errno = 0;
        if (std::fprintf(file_, "%s %.*s\n", formatSeconds(t).c_str(), static_cast<int>(line.size()), line.data()) < 0)
            failedWriting();
    }
    void finish(pc::Time) override {
        if (!file_) return;
        errno = 0;
        if (std::fclose(file_) != 0 && !failed()) failedWriting();
        // Keeps the destructor from closing the file a second time.
        file_ = nullptr;
    }
    void discard() override { removeOutputFile(path_); }

private:
    void failedWriting() { fail("cannot write the trace file " + path_ + because(errno)); }

    std::string path_;
    std::FILE* file_ = nullptr;
};

bool addEachOutput(Capture& capture, const Config& config, std::string& error) {
    if (!config.tracePath.empty()) {
        auto trace = std::make_unique<TraceSink>(config.tracePath);
        errno = 0;
        if (!trace->open()) {
            error = "cannot write the trace file " + config.tracePath + because(errno);
            return false;
        }
        capture.add(std::move(trace));
    }
    if (!config.wavPath.empty()) {
        auto wav = std::make_unique<WavSink>(config.wavPath);
        if (!wav->open()) {
            error = "cannot write the WAV file " + config.wavPath + because(wav->error());
            return false;
        }
        capture.add(std::move(wav));
    }
    if (!config.shotSeconds.empty()) {
        struct stat st {};
        errno = 0;
        // When the path exists but is no folder, `stat` succeeds and leaves `errno` at 0; the
        // message then uses ENOTDIR.
        if (stat(config.outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "cannot write shots into " + config.outDir + because(errno != 0 ? errno : ENOTDIR);
            return false;
        }
        capture.add(std::make_unique<ShotSink>(config.shotSeconds, config.outDir));
    }
    if (!config.videoPath.empty()) {  // last: ffmpeg starts only when every other output could be made
        auto video = makeVideoSink(config, error);
        if (!video) return false;
        capture.add(std::move(video));
    }
    return true;
}

}  // namespace

bool addOutputs(Capture& capture, const Config& config, std::string& error) {
    if (addEachOutput(capture, config, error)) return true;
    capture.discard();
    return false;
}

RunSetup runSetup(const Config& config, const std::vector<std::string>& environment) {
    RunSetup setup;
    setup.commandTail = config.commandTail;
    setup.environment = environment;
    setup.cardPort = config.cardPort;
    setup.keyAtSeconds = config.keyAtSeconds;
    if (config.headless && !setup.keyAtSeconds) setup.keyAtSeconds = kDefaultHeadlessKeySeconds;
    return setup;
}

Outcome runCaptured(Capture& capture, const Config& config, const std::vector<std::string>& environment) {
    const RunResult run = runShow(capture, runSetup(config, environment));
    Outcome outcome;
    outcome.exitCode = run.exitCode;
    const std::vector<std::string> problems = capture.finish(run.endTime);
    for (const std::string& p : problems) {
        if (!outcome.error.empty()) outcome.error += '\n';
        outcome.error += p;
    }
    if (!problems.empty()) outcome.exitCode = 1;
    // Comes last so that a stop signal wins over the 1 for failed outputs, which a run cut short
    // can easily cause by a shot not taken: signal 2 gives 130.
    if (stopSignal() != 0) outcome.exitCode = 128 + stopSignal();
    return outcome;
}

int finishStandardOutput() {
    errno = 0;
    // `ferror` catches a write that failed earlier, even when this flush has nothing left to do
    // and succeeds.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "oddball: cannot write to the standard output%s\n", because(errno).c_str());
    return 1;
}

void reportProblems(const Outcome& outcome) {
    std::size_t from = 0;
    while (from < outcome.error.size()) {
        std::size_t to = outcome.error.find('\n', from);
        // The last line has no line break after it. For "a", a break and "b", the loop prints the
        // byte at 0, then the byte at 2, and leaves with `from` at 4, past the size of 3.
        if (to == std::string::npos) to = outcome.error.size();
        std::fprintf(stderr, "oddball: %.*s\n", static_cast<int>(to - from), outcome.error.c_str() + from);
        from = to + 1;
    }
}

}  // namespace host
