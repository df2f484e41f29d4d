/*
 * Turns what a run emits into files: PNG shots, a WAV and an event trace, each behind its own
 * Sink. addFileOutputs opens or checks each requested target before its sink joins the fanout, and
 * stops at the first that cannot be made. After that the sinks are fed frames, audio and trace
 * lines, and finish closes the files or reports shots that never came due. Errors are recorded
 * through fail(), and the finish methods check failed() so as not to add a second report.
 */
#include "host/file_outputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "host/output_names.h"
#include "host/png.h"
#include "host/run.h"
#include "host/wav.h"

namespace host {
namespace {

// The pictures at the requested times: the first retrace at or after each.
class ShotSink final : public Sink {
public:
    // The times may be given in any order. frame() walks the list once with next_, so it has to be
    // sorted by time first.
    ShotSink(const std::vector<double>& seconds, std::string outDir) : outDir_(std::move(outDir)) {
        for (double s : seconds) shots_.push_back({pc::secondsToTime(s), s});
        std::sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
    }

    void frame(const pc::Frame& frame) override {
        // One retrace can serve several shots: with shots at 1.000 and 1.001 s and a frame at
        // 1.010 s, both files get that same frame. After a failed write the loop ends and no
        // further shots are tried.
        while (next_ < shots_.size() && shots_[next_].at <= frame.time && !failed()) {
            const std::string path = pathOf(shots_[next_]);
            if (!writePng(path, frame)) fail("cannot write the shot " + path + because(errno));
            ++next_;
        }
    }
    void finish(pc::Time end) override {
        if (failed()) return;
        // Everything from next_ on was still waiting for a retrace when the show ended, so each of
        // these is reported with its time and file name.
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
        // The time as requested, kept beside the converted one because the file name and the
        // message are made from it.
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
        // Adding 0.5 before the cast rounds to the nearest whole rate: 44099.6 becomes 44100,
        // where the bare cast would give 44099.
        if (!wav_.append(frames, static_cast<std::uint32_t>(rateHz + 0.5))) failedWriting();
    }
    void finish(pc::Time) override {
        // The order of the tests matters: close() runs for an open file even after an earlier
        // failure, and only the report is held back.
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
        // Line buffering has to be set before anything is written to the stream.
        if (file_) std::setvbuf(file_, nullptr, _IOLBF, 0);
        return file_ != nullptr;
    }

    bool wantsTrace() const override { return true; }
    void traceLine(pc::Time t, std::string_view line) override {
        // Cleared so that the reason in the message comes from this write and not from an older
        // call.
        errno = 0;
        // A string_view need not end in a null byte, so its length is passed as the precision.
        if (std::fprintf(file_, "%s %.*s\n", formatSeconds(t).c_str(), static_cast<int>(line.size()), line.data()) < 0)
            failedWriting();
    }
    void finish(pc::Time) override {
        if (!file_) return;
        errno = 0;
        // Closing flushes what is still buffered, so a write error can first show up here.
        if (std::fclose(file_) != 0 && !failed()) failedWriting();
        // Cleared even when the close failed, since the destructor would otherwise close the
        // stream a second time.
        file_ = nullptr;
    }
    void discard() override { removeOutputFile(path_); }

private:
    void failedWriting() { fail("cannot write the trace file " + path_ + because(errno)); }

    std::string path_;
    std::FILE* file_ = nullptr;
};

}  // namespace

// The order is trace, WAV, shots. On false, the sinks added before the failing one stay in the
// fanout with their files already opened.
bool addFileOutputs(Fanout& fanout, const FileOutputOptions& options, Problems& problems) {
    if (!options.tracePath.empty()) {
        auto trace = std::make_unique<TraceSink>(options.tracePath);
        errno = 0;
        if (!trace->open()) {
            problems.add("cannot write the trace file " + options.tracePath + because(errno));
            return false;
        }
        fanout.add(std::move(trace));
    }
    if (!options.wavPath.empty()) {
        auto wav = std::make_unique<WavSink>(options.wavPath);
        if (!wav->open()) {
            problems.add("cannot write the WAV file " + options.wavPath + because(wav->error()));
            return false;
        }
        fanout.add(std::move(wav));
    }
    if (!options.shotSeconds.empty()) {
        struct stat st {};
        errno = 0;
        if (stat(options.shotDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            // When the path exists but is not a folder, stat succeeds and errno is still 0, so
            // ENOTDIR supplies the reason.
            problems.add("cannot write shots into " + options.shotDir + because(errno != 0 ? errno : ENOTDIR));
            return false;
        }
        fanout.add(std::make_unique<ShotSink>(options.shotSeconds, options.shotDir));
    }
    return true;
}

}  // namespace host
