#include "host/outputs/trace_sink.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/outputs/output_file.h"
#include "host/session/seconds.h"

namespace host {
namespace {

// One line per show event: SECONDS EVENT ARGS, each line written as it comes
// so that a full disk stops the run at once. A line that could not be written
// whole is cut off, so that the file ends on the last whole line.
class TraceSink final : public Sink {
public:
    explicit TraceSink(std::string path) : file_(std::move(path)) {}
    bool open() {
        if (!file_.open()) return false;
        std::setvbuf(file_.stream(), nullptr, _IOLBF, 0);
        return true;
    }

    void begin() override {
        if (const int error = file_.begin(); error != 0) failedWriting(error);
    }
    bool wantsTrace() const override { return true; }
    void traceLine(pc::Time t, std::string_view line) override {
        begin();
        if (failed()) return;
        errno = 0;
        const int n = std::fprintf(file_.stream(), "%s %.*s\n", formatSeconds(t).c_str(), static_cast<int>(line.size()),
                                   line.data());
        if (n < 0) return failedWriting(errno);
        whole_ += static_cast<off_t>(n);
    }
    void finish(pc::Time) override {
        if (!file_.isOpen()) return;
        begin();
        if (const int error = file_.close(); error != 0 && !failed()) failedWriting(error);
    }
    void discard() override { file_.discard(); }

private:
    void failedWriting(int error) {
        fail("cannot write the trace file " + file_.path() + because(error));
        std::FILE* stream = file_.stream();
        if (!stream) return;
        // What the failed line left in the buffer is dropped, and the part of
        // it that reached a plain file cut off.
        __fpurge(stream);
        struct stat st {};
        // (Not in a descriptor the program was given: what it held before is not ours to cut.)
        if (file_.plain() && !file_.given() && fstat(fileno(stream), &st) == 0 && st.st_size > whole_)
            (void)!ftruncate(fileno(stream), whole_);
    }

    OutputFile file_;
    off_t whole_ = 0;  // the bytes of the lines written whole
};

}  // namespace

std::unique_ptr<Sink> openTraceSink(const std::string& path) {
    auto sink = std::make_unique<TraceSink>(path);
    errno = 0;
    if (sink->open()) return sink;
    return nullptr;
}

}  // namespace host
