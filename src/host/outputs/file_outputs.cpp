#include "host/outputs/file_outputs.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "host/outputs/output_file.h"
#include "host/outputs/png.h"
#include "host/outputs/wav.h"
#include "host/session/seconds.h"
#include "host/session/stop_request.h"

namespace host {
namespace {

// The pictures at the requested times: the first retrace at or after each.
class ShotSink final : public Sink {
public:
    ShotSink(const std::vector<double>& seconds, std::string outDir, ViewSource* view)
        : outDir_(std::move(outDir)), view_(view) {
        for (double s : seconds) shots_.push_back({pc::secondsToTime(s), s});
        std::sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
    }

    void frame(const pc::Frame& frame) override {
        while (next_ < shots_.size() && shots_[next_].at <= frame.time && !failed()) {
            const std::string path = pathOf(shots_[next_]);
            if (!writePng(path, frame)) fail("cannot write the shot " + path + because(errno));
            if (view_ && !failed()) saveView(frame, shots_[next_]);
            ++next_;
        }
    }
    void cutShort() override { cut_ = true; }
    void finish(pc::Time end) override {
        if (failed() || cut_) return;
        for (std::size_t i = next_; i < shots_.size(); ++i)
            fail("the shot at " + decimal(shots_[i].seconds) + " s (" + pathOf(shots_[i]) +
                 ") was not taken: the show ended at " + formatSeconds(end) + " s");
    }

private:
    struct Shot {
        pc::Time at;
        double seconds;
    };
    std::string pathOf(const Shot& s, const char* kind = "shot") const {
        return outDir_ + "/" + shotFileName(s.seconds, kind);
    }
    void saveView(const pc::Frame& frame, const Shot& s) {
        const ViewPicture view = view_->viewAt(frame);
        rgb_.resize(std::size_t(view.width) * view.height * 3);
        for (std::size_t i = 0, o = 0; o < rgb_.size(); i += 4, o += 3) std::copy_n(&view.rgba[i], 3, &rgb_[o]);
        const std::string path = pathOf(s, "inspect");
        if (!writePngRgb(path, view.width, view.height, rgb_.data()))
            fail("cannot write the view " + path + because(errno));
    }
    // A time as typed: whole seconds without an exponent, fractions without trailing zeros.
    static std::string decimal(double seconds) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", seconds);
        std::string t = text;
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
        return t;
    }

    std::string outDir_;
    ViewSource* view_;
    std::vector<std::uint8_t> rgb_;
    std::vector<Shot> shots_;
    std::size_t next_ = 0;
    bool cut_ = false;  // the show was stopped before its end
};

// The card's line output.
class WavSink final : public Sink {
public:
    explicit WavSink(std::string path) : path_(std::move(path)) {}
    bool open() { return wav_.prepare(path_); }
    int error() const { return wav_.error(); }

    void begin() override {
        if (!wav_.begin()) failedWriting();
    }
    void audio(std::span<const std::int16_t> frames, pc::AudioRate rate) override {
        if (!wav_.append(frames, rate.nearestHz())) failedWriting();
    }
    void finish(pc::Time) override {
        if (wav_.isOpen() && !wav_.close() && !failed()) failedWriting();
    }
    void discard() override {
        if (wav_.created()) removeOutputFile(path_);  // the writer closes it without a header
    }

private:
    void failedWriting() { fail("cannot write the WAV file " + path_ + because(wav_.error())); }

    std::string path_;
    WavWriter wav_;
};

// One line per show event: SECONDS EVENT ARGS, each line written as it comes
// so that a full disk stops the run at once. A line that could not be written
// whole is cut off, so that the file ends on the last whole line.
class TraceSink final : public Sink {
public:
    explicit TraceSink(std::string path) : path_(std::move(path)) {}
    ~TraceSink() override {
        if (file_) std::fclose(file_);
    }
    bool open() {
        const int fd = openOutputFile(path_, created_);
        given_ = givenDescriptor(path_) >= 0;
        if (fd < 0) return false;
        file_ = fdopen(fd, "w");
        if (!file_) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        std::setvbuf(file_, nullptr, _IOLBF, 0);
        return true;
    }

    void begin() override {
        if (begun_ || !file_) return;
        begun_ = true;
        if (const int error = given_ ? 0 : emptyOutputFile(fileno(file_)); error != 0) failedWriting(error);
    }
    bool wantsTrace() const override { return true; }
    void traceLine(pc::Time t, std::string_view line) override {
        begin();
        if (failed()) return;
        errno = 0;
        const int n =
            std::fprintf(file_, "%s %.*s\n", formatSeconds(t).c_str(), static_cast<int>(line.size()), line.data());
        if (n < 0) return failedWriting(errno);
        whole_ += static_cast<off_t>(n);
    }
    void finish(pc::Time) override {
        if (!file_) return;
        begin();
        errno = 0;
        if (std::fclose(file_) != 0 && !failed()) failedWriting(errno);
        file_ = nullptr;
    }
    void discard() override {
        if (file_) std::fclose(file_);  // nothing was written into it
        file_ = nullptr;
        if (created_) removeOutputFile(path_);
    }

private:
    void failedWriting(int error) {
        fail("cannot write the trace file " + path_ + because(error));
        if (!file_) return;
        // What the failed line left in the buffer is dropped, and the part of
        // it that reached a plain file cut off.
        __fpurge(file_);
        struct stat st {};
        // (Not in a descriptor the program was given: what it held before is not ours to cut.)
        if (!given_ && fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > whole_)
            (void)!ftruncate(fileno(file_), whole_);
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    bool created_ = false;
    bool given_ = false;  // a descriptor the program was given: never emptied nor cut
    bool begun_ = false;
    off_t whole_ = 0;  // the bytes of the lines written whole
};

// Whether the folder takes the shots: a file of the longest name one will
// have on its way (its temporary, beside it) made there and removed at once.
// A permission test would not do: root passes it for any folder, also one
// that takes no files (/proc), and it knows nothing of the length of names.
int tryShotFile(const FileOutputOptions& options) {
    std::string longest;
    for (const double s : options.shotSeconds)
        for (const char* kind : {"shot", options.view ? "inspect" : "shot"})
            if (const std::string name = shotFileName(s, kind); name.size() > longest.size()) longest = name;
    std::string probe = options.shotDir + "/" + longest + ".XXXXXX";
    errno = 0;
    const int fd = mkstemp(probe.data());
    if (fd < 0) return errno != 0 ? errno : EIO;
    close(fd);
    unlink(probe.c_str());
    return 0;
}

}  // namespace

bool addFileOutputs(Fanout& fanout, const FileOutputOptions& options, const StopRequest& stop, Problems& problems) {
    // An output's open that a stop signal interrupted (a named pipe waiting
    // for its reader) is no problem of its own: the run ends with the signal's code.
    const auto interruptedByStop = [&](int error) { return error == EINTR && stop.asked(); };
    if (!options.shotSeconds.empty()) {  // first: it opens nothing, and a folder that cannot take them fails at once
        struct stat st {};
        errno = 0;
        int error = 0;
        if (stat(options.shotDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            error = errno != 0 ? errno : ENOTDIR;
        else
            error = tryShotFile(options);
        if (error != 0) {
            problems.add("cannot write shots into " + options.shotDir + because(error));
            return false;
        }
        fanout.add(std::make_unique<ShotSink>(options.shotSeconds, options.shotDir, options.view));
    }
    if (!options.tracePath.empty()) {
        auto trace = std::make_unique<TraceSink>(options.tracePath);
        errno = 0;
        if (!trace->open()) {
            if (!interruptedByStop(errno))
                problems.add("cannot write the trace file " + options.tracePath + because(errno));
            return false;
        }
        fanout.add(std::move(trace));
    }
    if (!options.wavPath.empty()) {
        auto wav = std::make_unique<WavSink>(options.wavPath);
        if (!wav->open()) {
            if (!interruptedByStop(wav->error()))
                problems.add("cannot write the WAV file " + options.wavPath + because(wav->error()));
            return false;
        }
        fanout.add(std::move(wav));
    }
    return true;
}

}  // namespace host
