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
// is bounded by the backlog limits (see ffmpeg_encoder.cpp). The program
// ignores SIGPIPE (app/signals), so that an ffmpeg gone away shows as EPIPE.
class FfmpegEncoder {
public:
    // Once `stop` is asked, ffmpeg is waited for only while it works, and not
    // at all after a second stop.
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
    // Ends both streams and waits for ffmpeg, within bounds (see
    // ffmpeg_encoder.cpp): false with `error()` when it failed, did not
    // finish, or exited without writing the file. Neither ffmpeg nor what it
    // started (its process group) outlives it.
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
    // What ffmpeg did to its file last: a change in size or time is progress.
    struct FileStamp {
        off_t size = -1;
        long long modifiedNs = 0;
        bool regular = false;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const std::string& path);
    enum class Wait { WhileTaking, UntilEnded };
    bool pump(std::size_t videoLeft, std::size_t audioLeft, Wait wait = Wait::WhileTaking);
    bool openAudio();
    bool stopped();
    std::string afterStop() const;
    bool checkStall(Clock::time_point now);
    void awaitExit();
    bool working(Clock::time_point now);
    void readLog();
    void kill();
    bool writeSome(Stream& s);
    bool failWith(std::string what);
    std::string whyReaderLeft();
    std::string exitReason(int status);
    void closeFd(int& fd);
    void removeFolder();

    std::size_t videoBacklog_, videoBacklogLimit_, audioBacklog_, audioBacklogLimit_;
    pid_t pid_ = -1;
    pid_t group_ = -1;  // ffmpeg's process group: ffmpeg and whatever it started
    std::string dir_;
    Stream video_, audio_;
    bool audioEnded_ = false;  // written to its end and closed
    // ffmpeg's standard error, a pipe read as it comes: only its first
    // kilobyte is kept (its first line says why it failed), whatever it writes.
    int log_ = -1;
    std::string logHead_;
    std::string outputPath_;
    FileStamp startStamp_;  // the file before ffmpeg began
    std::uint64_t videoBytesSent_ = 0;  // for the length of the show, which bounds ffmpeg's end
    double framesPerSecond_ = 0;
    std::size_t frameBytes_ = 0;
    // ffmpeg's CPU time, sampled: the last samples of about half a second.
    struct CpuSample {
        Clock::time_point at;
        std::uint64_t ticks;
    };
    std::vector<CpuSample> cpu_;
    // Each stream's last byte taken, or the last moment it had nothing waiting;
    // and its last byte taken.
    Clock::time_point videoTaken_ = Clock::now(), audioTaken_ = Clock::now();
    Clock::time_point videoLastByte_{}, audioLastByte_{};
    std::function<bool()> keepAlive_;
    StopRequest stop_;
    Clock::time_point lastKeepAlive_{};
    bool closed_ = false;  // the window was closed while the show waited
    // Set as the inputs end: whatever ffmpeg does, the run ends by then.
    Clock::time_point deadline_ = Clock::time_point::max();
    std::string deadlineText_;
    // When the stop came (or the window closed), and ffmpeg's last work since.
    bool stopSeen_ = false;
    Clock::time_point lastWork_{};
    std::string error_;
};

}  // namespace host
