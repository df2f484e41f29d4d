// A video's timing by virtual time: which output frames each retrace's
// picture fills, and the sound track at one rate beside them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pc/io.h"
#include "pc/time.h"

namespace host {

// Which output frames each retrace fills. Every retrace (fps 0): frame j is
// the picture of retrace j + 1, shown from retrace j on, so that at any time
// the file shows what a --shot at that time saves. By time (fps > 0): frame j
// is the picture a --shot at j / fps saves, the first retrace at or after it.
class FramePicker {
public:
    explicit FramePicker(unsigned fps) : fps_(fps) {}
    // The number of frames that show the picture of the retrace at `t`.
    std::uint64_t framesFor(pc::Time retraceTime);
    // The number of frames, repeating the last picture, that bring the video's
    // length to the end of the run.
    std::uint64_t framesToEnd(pc::Time end);
    std::uint64_t frames() const { return next_; }

private:
    pc::Time startOf(std::uint64_t frame) const;
    pc::Time pickOf(std::uint64_t frame) const { return fps_ ? startOf(frame) : startOf(frame + 1); }

    unsigned fps_;
    std::uint64_t next_ = 0;
};

// The sound track at one whole rate, the card's for the song's voices. The
// card's frames at that rate pass unchanged; a stretch at another rate (the
// power-up rate of a card the show never starts, silent then) goes through a
// resampler, and ends exactly as long in time as it came, the fraction of a
// frame carried to the next. Silence fills whatever the card did not cover
// (no card).
class SoundTrack {
public:
    explicit SoundTrack(std::uint32_t rateHz);
    ~SoundTrack();
    SoundTrack(const SoundTrack&) = delete;
    SoundTrack& operator=(const SoundTrack&) = delete;

    // Appends `interleaved` left/right frames at `rate` to `out` at the track's
    // rate; false, with `error()`, when the resampler cannot take that rate.
    bool add(std::span<const std::int16_t> interleaved, pc::AudioRate rate, std::vector<std::int16_t>& out);
    // Appends silence to `out` up to virtual time `t` when the track is more
    // than `slackFrames` short of it (counting what the resampler still holds).
    void fillTo(pc::Time t, std::uint64_t slackFrames, std::vector<std::int16_t>& out);
    // The end of the run at `t`: what the resampler holds, then silence up to `t`.
    void end(pc::Time t, std::vector<std::int16_t>& out);
    std::uint32_t rateHz() const { return rateHz_; }
    std::uint64_t frames() const { return frames_; }
    const std::string& error() const { return error_; }

private:
    struct Resampler;
    bool convert(std::span<const std::int16_t> interleaved, double rateHz, std::vector<std::int16_t>& out);
    std::uint64_t stretchDue() const;
    void append(const float* frames, std::size_t count, std::vector<std::int16_t>& out);
    void endStretch(std::vector<std::int16_t>& out);

    std::uint32_t rateHz_;
    std::uint64_t frames_ = 0;
    std::unique_ptr<Resampler> resampler_;  // made at the first stretch at another rate
    std::string error_;
};

}  // namespace host
