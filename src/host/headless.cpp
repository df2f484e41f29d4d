/*
 * Runs the show without a window and records it into files. runHeadless opens the outputs, hands
 * the host to runShow, then calls finish to close them and settle the exit code. During the show
 * the host receives frames, audio blocks and trace lines through its overrides. They share error_,
 * which holds the first failure: once it is set, no more shots are written and timePassed returns
 * false.
 */
#include "host/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cerrno>

#include "host/png.h"
#include "host/run.h"
#include "host/wav.h"

namespace host {
namespace {

class HeadlessHost : public pc::Host {
public:
    HeadlessHost(const Config& config, std::function<void(const pc::Frame&)> onFrame)
        : config_(config), onFrame_(std::move(onFrame)) {
        // Sorted by time because presentFrame looks only at the front of the list.
        for (double s : config.shotSeconds) shots_.push_back({pc::secondsToTime(s), s});
        std::sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
    }
    ~HeadlessHost() override {
        if (trace_) std::fclose(trace_);
    }

    // Must succeed before the show starts. Outputs with an empty path are skipped, leaving trace_
    // null or wav_ closed, and the other methods test for that.
    bool open() {
        if (!config_.tracePath.empty()) {
            trace_ = std::fopen(config_.tracePath.c_str(), "w");
            if (!trace_) return failed("cannot write the trace file " + config_.tracePath);
        }
        if (!config_.wavPath.empty() && !wav_.open(config_.wavPath))
            return failed("cannot write the WAV file " + config_.wavPath);
        return true;
    }

    bool finish() {
        // A failed close is recorded but does not return, so the WAV below is still closed.
        if (trace_ && std::fclose(trace_) != 0) failed("cannot write the trace file " + config_.tracePath);
        trace_ = nullptr;
        if (wav_.isOpen()) {
            // The header gets the last rate playAudio saw, rounded to the nearest whole number
            // (44099.6 gives 44100). If no audio ever came, rateHz_ is still 0 and kSilentRateHz
            // is used.
            const auto rate = static_cast<std::uint32_t>(rateHz_ > 0 ? rateHz_ + 0.5 : kSilentRateHz);
            if (!wav_.close(rate)) failed("cannot write the WAV file " + config_.wavPath);
        }
        return error_.empty();
    }

    const std::string& error() const { return error_; }

    void presentFrame(pc::Machine&, const pc::Frame& frame) override {
        // The callback sees each frame before any shot is written, and also after an error.
        if (onFrame_) onFrame_(frame);
        // Several shots may be due at one frame; each is written from it and taken off the front.
        while (!shots_.empty() && shots_.front().at <= frame.time && error_.empty()) {
            const std::string path = config_.outDir + "/" + shotFileName(shots_.front().seconds);
            if (!writePng(path, frame)) failed("cannot write the shot " + path + ": " + std::strerror(errno));
            shots_.erase(shots_.begin());
        }
    }

    void playAudio(std::span<const std::int16_t> frames, double rateHz) override {
        rateHz_ = rateHz;
        if (wav_.isOpen() && !wav_.append(frames)) failed("cannot write the WAV file " + config_.wavPath);
    }

    bool timePassed(pc::Machine&, pc::Time) override { return error_.empty(); }

    bool tracing() const override { return trace_ != nullptr; }
    // Call only while tracing() is true: without a trace path there is no stream to write to.
    void traceEvent(pc::Time t, std::string_view line) override {
        std::fprintf(trace_, "%s %.*s\n", formatSeconds(t).c_str(), static_cast<int>(line.size()), line.data());
    }

private:
    static constexpr double kSilentRateHz = 30870;
    struct Shot {
        pc::Time at;
        double seconds;
    };
    // Keeps the first message, as later failures are often its consequences. Returning false lets
    // open() report and leave in one statement.
    bool failed(const std::string& what) {
        if (error_.empty()) error_ = what;
        return false;
    }

    // A reference, so the caller's Config must outlive the host.
    const Config& config_;
    std::function<void(const pc::Frame&)> onFrame_;
    std::vector<Shot> shots_;
    std::FILE* trace_ = nullptr;
    WavWriter wav_;
    double rateHz_ = 0;
    std::string error_;
};

}  // namespace

HeadlessResult runHeadless(const Config& config, const std::vector<std::string>& environment,
                           std::function<void(const pc::Frame&)> onFrame) {
    HeadlessHost host(config, std::move(onFrame));
    HeadlessResult result;
    if (!host.open()) {
        result.exitCode = 1;
        result.error = host.error();
        return result;
    }
    RunSetup setup;
    setup.commandTail = config.commandTail;
    setup.environment = environment;
    setup.cardPort = config.cardPort;
    setup.keyAtSeconds = config.keyAtSeconds.value_or(kDefaultHeadlessKeySeconds);
    const RunResult run = runShow(host, setup);
    result.exitCode = run.exitCode;
    // finish() stands first so that the files are closed even when the machine was powered off.
    // Either condition replaces the show's own exit code with 1.
    if (!host.finish() || run.poweredOff) {
        result.exitCode = 1;
        result.error = host.error();
    }
    return result;
}

}  // namespace host
