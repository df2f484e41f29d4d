#include "host/capture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/png.h"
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

void Capture::presentFrame(pc::Machine& m, const pc::Frame& frame) {
    for (auto& s : sinks_)
        if (!s->failed()) s->frame(frame);
    inner_.presentFrame(m, frame);
}

void Capture::playAudio(std::span<const std::int16_t> frames, double rateHz) {
    for (auto& s : sinks_)
        if (!s->failed()) s->audio(frames, rateHz);
    inner_.playAudio(frames, rateHz);
}

bool Capture::timePassed(pc::Machine& m, pc::Time now) {
    if (failed()) return false;
    return inner_.timePassed(m, now);
}

void Capture::traceEvent(pc::Time t, std::string_view line) {
    for (auto& s : sinks_)
        if (s->wantsTrace() && !s->failed()) s->traceLine(t, line);
    if (inner_.tracing()) inner_.traceEvent(t, line);
}

namespace {

std::string because() { return std::string(": ") + std::strerror(errno); }

// The pictures at the requested times: the first retrace at or after each.
class ShotSink final : public Sink {
public:
    ShotSink(const std::vector<double>& seconds, std::string outDir) : outDir_(std::move(outDir)) {
        for (double s : seconds) shots_.push_back({pc::secondsToTime(s), s});
        std::sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
    }

    void frame(const pc::Frame& frame) override {
        while (!shots_.empty() && shots_.front().at <= frame.time && !failed()) {
            const std::string path = outDir_ + "/" + shotFileName(shots_.front().seconds);
            if (!writePng(path, frame)) fail("cannot write the shot " + path + because());
            shots_.erase(shots_.begin());
        }
    }

private:
    struct Shot {
        pc::Time at;
        double seconds;
    };
    std::string outDir_;
    std::vector<Shot> shots_;
};

// The card's line output, at the rate it last had.
class WavSink final : public Sink {
public:
    explicit WavSink(std::string path) : path_(std::move(path)) {}
    bool open() { return wav_.open(path_); }

    void audio(std::span<const std::int16_t> frames, double rateHz) override {
        rateHz_ = rateHz;
        if (!wav_.append(frames)) fail("cannot write the WAV file " + path_);
    }
    void finish(pc::Time) override {
        if (!wav_.isOpen()) return;
        const auto rate = static_cast<std::uint32_t>(rateHz_ > 0 ? rateHz_ + 0.5 : kSilentRateHz);
        if (!wav_.close(rate) && !failed()) fail("cannot write the WAV file " + path_);
    }

private:
    static constexpr double kSilentRateHz = 30870;
    std::string path_;
    WavWriter wav_;
    double rateHz_ = 0;
};

// One line per show event: SECONDS EVENT ARGS.
class TraceSink final : public Sink {
public:
    explicit TraceSink(std::string path) : path_(std::move(path)) {}
    ~TraceSink() override {
        if (file_) std::fclose(file_);
    }
    bool open() {
        file_ = std::fopen(path_.c_str(), "w");
        return file_ != nullptr;
    }

    bool wantsTrace() const override { return true; }
    void traceLine(pc::Time t, std::string_view line) override {
        std::fprintf(file_, "%s %.*s\n", formatSeconds(t).c_str(), static_cast<int>(line.size()), line.data());
    }
    void finish(pc::Time) override {
        if (file_ && std::fclose(file_) != 0) fail("cannot write the trace file " + path_);
        file_ = nullptr;
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

}  // namespace

bool addOutputs(Capture& capture, const Config& config, std::string& error) {
    if (!config.tracePath.empty()) {
        auto trace = std::make_unique<TraceSink>(config.tracePath);
        if (!trace->open()) {
            error = "cannot write the trace file " + config.tracePath;
            return false;
        }
        capture.add(std::move(trace));
    }
    if (!config.wavPath.empty()) {
        auto wav = std::make_unique<WavSink>(config.wavPath);
        if (!wav->open()) {
            error = "cannot write the WAV file " + config.wavPath;
            return false;
        }
        capture.add(std::move(wav));
    }
    if (!config.shotSeconds.empty()) capture.add(std::make_unique<ShotSink>(config.shotSeconds, config.outDir));
    return true;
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
    return outcome;
}

void reportProblems(const Outcome& outcome) {
    std::size_t from = 0;
    while (from < outcome.error.size()) {
        std::size_t to = outcome.error.find('\n', from);
        if (to == std::string::npos) to = outcome.error.size();
        std::fprintf(stderr, "oddball: %.*s\n", static_cast<int>(to - from), outcome.error.c_str() + from);
        from = to + 1;
    }
}

}  // namespace host
