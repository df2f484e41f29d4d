// The ffmpeg program as an encoder: it is started with the arguments it is
// given and reads two raw streams, the pictures and the sound, which are
// written to it without ever blocking the show.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/session/stop_request.h"

namespace host {

// The two streams' sizes in time, for what may wait for ffmpeg.
struct EncoderStreams {
    std::size_t frameBytes = 0;  // one picture
    double framesPerSecond = 0;
    std::size_t soundBytesPerSecond = 0;
};

// The ffmpeg process and the two streams it reads: the frames on its standard
// input, the sound through a named pipe in a private folder. Both are written
// without blocking from one loop that waits until either can take more, so
// ffmpeg reading them in any order can never stall the show, and what waits
// is bounded by the backlog limits (see ffmpeg_encoder.cpp).
class FfmpegEncoder {
public:
    // While `stop` is asked, nothing waits for ffmpeg.
    FfmpegEncoder(const EncoderStreams& streams, StopRequest stop);
    FfmpegEncoder(const FfmpegEncoder&) = delete;
    FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;
    ~FfmpegEncoder();

    // Whether there is an ffmpeg program on PATH to start; false with the reason.
    static bool findProgram(std::string& error);
    // The private folder and the sound pipe in it, before ffmpeg is started.
    bool makeSoundPipe(std::string& error);
    // Starts ffmpeg with `args`, which make it write `outputPath`.
    bool start(const std::vector<std::string>& args, const std::string& outputPath, std::string& error);
    // Called every few milliseconds while the show waits for ffmpeg, so that
    // a window stays alive; false from it (the window was closed) ends the
    // wait as a stop signal does.
    void waitWith(std::function<bool()> keepAlive);
    bool sendVideo(std::span<const std::uint8_t> bytes);
    bool sendAudio(std::span<const std::int16_t> samples);
    // Ends both streams and waits for ffmpeg, within bounds: false with
    // `error()` when it failed or did not finish. ffmpeg never outlives it.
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

    using Clock = std::chrono::steady_clock;
    enum class Wait { WhileTaking, UntilEnded };
    bool pump(std::size_t videoLeft, std::size_t audioLeft, Wait wait = Wait::WhileTaking);
    bool openAudio();
    bool stopped();
    std::string stopName() const;
    bool checkStall(Clock::time_point now);
    void awaitExit();
    void kill();
    bool writeSome(Stream& s);
    bool failWith(std::string what);
    std::string whyReaderLeft();
    std::string exitReason(int status);
    void closeFd(int& fd);
    void removeFolder();

    std::size_t videoBacklog_, videoBacklogLimit_, audioBacklog_, audioBacklogLimit_;
    pid_t pid_ = -1;
    std::string dir_;
    Stream video_, audio_;
    bool audioEnded_ = false;  // written to its end and closed
    int log_ = -1;  // ffmpeg's standard error
    std::string outputPath_;
    // Each stream's last byte taken, or the last moment it had nothing waiting;
    // and its last byte taken.
    Clock::time_point videoTaken_ = Clock::now(), audioTaken_ = Clock::now();
    Clock::time_point videoLastByte_{}, audioLastByte_{};
    std::function<bool()> keepAlive_;
    StopRequest stop_;
    Clock::time_point lastKeepAlive_{};
    bool closed_ = false;  // the window was closed while the show waited
    std::string error_;
};

}  // namespace host
