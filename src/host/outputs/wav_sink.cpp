/*
 * Passes the show's sound to a WavWriter and turns a false from the writer into a failure of the
 * sink that names the path and the writer's own error.
 */
#include "host/outputs/wav_sink.h"

#include <cerrno>

#include "host/outputs/wav.h"

namespace host {
namespace {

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
        // A file already closed is left alone, and since close also returns false for an error
        // from an earlier write, one reported before is not reported again.
        if (wav_.isOpen() && !wav_.close() && !failed()) failedWriting();
    }
    void discard() override { wav_.discard(); }

private:
    void failedWriting() { fail("cannot write the WAV file " + path_ + because(wav_.error())); }

    std::string path_;
    WavWriter wav_;
};

}  // namespace

std::unique_ptr<Sink> openWavSink(const std::string& path) {
    auto sink = std::make_unique<WavSink>(path);
    if (sink->open()) return sink;
    errno = sink->error();
    return nullptr;
}

}  // namespace host
