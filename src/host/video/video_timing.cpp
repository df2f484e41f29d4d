#include "host/video/video_timing.h"

#include <algorithm>
#include <cmath>

#include <samplerate.h>

#include "host/session/picture_time.h"
#include "pc/vga.h"

namespace host {

pc::Time FramePicker::startOf(std::uint64_t frame) const {
    return fps_ ? pc::periodicEventTime(0, frame, 1, fps_) : pc::VgaTiming::retraceStart(frame);
}

std::uint64_t FramePicker::framesFor(pc::Time retraceTime) {
    const std::uint64_t first = next_;
    while (retraceShows(pickOf(next_), retraceTime)) ++next_;
    return next_ - first;
}

std::uint64_t FramePicker::framesToEnd(pc::Time end) {
    const std::uint64_t first = next_;
    while (startOf(next_) < end) ++next_;
    return next_ - first;
}

// libsamplerate's streaming converter, one stretch at a time. Its output lags
// its input by the length of its filter; what it holds comes out at the
// stretch's end, and the stretch is then cut or padded to the length its input
// had in time, so that nothing drifts however long the capture.
struct SoundTrack::Resampler {
    explicit Resampler(double track) : trackHz(track) {}
    double trackHz;  // the track's rate
    SRC_STATE* state = nullptr;
    double rateHz = 0;  // the stretch's input rate, 0 between stretches
    std::uint64_t first = 0;  // the track's frames when the stretch began
    std::uint64_t taken = 0;  // the stretch's input frames so far
    double carry = 0;  // the fraction of a frame the stretches before left over
    std::vector<float> in, out;

    ~Resampler() {
        if (state) src_delete(state);
    }
    double ratio() const { return trackHz / rateHz; }
    // The stretch's length at the track's rate so far, whole frames and the fraction.
    std::uint64_t dueFrames() const { return static_cast<std::uint64_t>(std::floor(exactFrames())); }
    double fraction() const { return exactFrames() - std::floor(exactFrames()); }

private:
    double exactFrames() const { return carry + static_cast<double>(taken) * trackHz / rateHz; }
};

SoundTrack::SoundTrack(std::uint32_t rateHz) : rateHz_(rateHz) {}
SoundTrack::~SoundTrack() = default;

bool SoundTrack::add(std::span<const std::int16_t> interleaved, pc::AudioRate rate, std::vector<std::int16_t>& out) {
    const std::size_t n = interleaved.size() / 2;
    if (n == 0) return true;
    if (!(rate == pc::AudioRate{rateHz_, 1})) return convert(interleaved, rate.hz(), out);
    endStretch(out);
    out.insert(out.end(), interleaved.begin(), interleaved.begin() + static_cast<std::ptrdiff_t>(2 * n));
    frames_ += n;
    return true;
}

// The frames the current stretch is to have by now.
std::uint64_t SoundTrack::stretchDue() const {
    const Resampler* r = resampler_.get();
    return r && r->rateHz != 0 ? r->dueFrames() : 0;
}

// Appends converted frames, never more than the stretch's input covers in time.
void SoundTrack::append(const float* frames, std::size_t count, std::vector<std::int16_t>& out) {
    const std::uint64_t room = resampler_->first + stretchDue() - frames_;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
    const std::size_t at = out.size();
    out.resize(at + 2 * n);
    src_float_to_short_array(frames, out.data() + at, static_cast<int>(2 * n));
    frames_ += n;
}

bool SoundTrack::convert(std::span<const std::int16_t> in, double rateHz, std::vector<std::int16_t>& out) {
    if (!(rateHz > 0) || !src_is_valid_ratio(rateHz_ / rateHz)) {
        error_ = "cannot convert the card's sound at " + std::to_string(rateHz) + " Hz";
        return false;
    }
    if (!resampler_) resampler_ = std::make_unique<Resampler>(rateHz_);
    Resampler& r = *resampler_;
    if (rateHz != r.rateHz) {
        endStretch(out);
        int failure = 0;
        if (r.state)
            failure = src_reset(r.state);
        else
            r.state = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &failure);
        if (!r.state || failure != 0) {
            error_ = std::string("cannot start the sound's resampler: ") + src_strerror(failure);
            return false;
        }
        r.rateHz = rateHz;
        r.first = frames_;
        r.taken = 0;
    }
    constexpr std::size_t kBlock = 4096;  // frames converted at a time
    const std::size_t n = in.size() / 2;
    for (std::size_t at = 0; at < n;) {
        const std::size_t count = std::min(n - at, kBlock);
        r.in.resize(2 * count);
        src_short_to_float_array(in.data() + 2 * at, r.in.data(), static_cast<int>(2 * count));
        r.out.resize(2 * (static_cast<std::size_t>(static_cast<double>(count) * r.ratio()) + 64));
        r.taken += count;
        SRC_DATA d{};
        d.data_in = r.in.data();
        d.input_frames = static_cast<long>(count);
        d.data_out = r.out.data();
        d.output_frames = static_cast<long>(r.out.size() / 2);
        d.src_ratio = r.ratio();
        while (d.input_frames > 0) {
            if (const int failure = src_process(r.state, &d); failure != 0) {
                error_ = std::string("cannot convert the card's sound: ") + src_strerror(failure);
                return false;
            }
            append(r.out.data(), static_cast<std::size_t>(d.output_frames_gen), out);
            if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;
            d.data_in += 2 * d.input_frames_used;
            d.input_frames -= d.input_frames_used;
        }
        at += count;
    }
    return true;
}

void SoundTrack::endStretch(std::vector<std::int16_t>& out) {
    if (!resampler_ || resampler_->rateHz == 0) return;
    Resampler& r = *resampler_;
    const float none[2] = {0, 0};
    SRC_DATA d{};
    d.data_in = none;
    d.data_out = r.out.data();
    d.output_frames = static_cast<long>(r.out.size() / 2);
    d.src_ratio = r.ratio();
    d.end_of_input = 1;
    // The filter's tail, a bounded number of rounds.
    for (int round = 0; round < 64 && d.output_frames > 0; ++round) {
        if (src_process(r.state, &d) != 0 || d.output_frames_gen == 0) break;
        append(r.out.data(), static_cast<std::size_t>(d.output_frames_gen), out);
    }
    const std::uint64_t due = r.first + stretchDue();
    if (frames_ < due) {
        out.insert(out.end(), 2 * (due - frames_), 0);
        frames_ = due;
    }
    r.carry = r.fraction();
    r.rateHz = 0;
}

void SoundTrack::fillTo(pc::Time t, std::uint64_t slackFrames, std::vector<std::int16_t>& out) {
    const auto due = static_cast<std::uint64_t>(static_cast<pc::Wide>(t) * rateHz_ / pc::kTimeUnitsPerSecond);
    const std::uint64_t held = resampler_ && resampler_->rateHz != 0 ? resampler_->first + stretchDue() - frames_ : 0;
    if (frames_ + held + slackFrames >= due) return;
    endStretch(out);  // no more came at that rate
    if (frames_ >= due) return;
    out.insert(out.end(), 2 * (due - frames_), 0);
    frames_ = due;
}

void SoundTrack::end(pc::Time t, std::vector<std::int16_t>& out) {
    endStretch(out);
    fillTo(t, 0, out);
}

}  // namespace host
