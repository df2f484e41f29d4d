// The video's timing without ffmpeg: which frames each retrace fills, and the
// sound track at one rate, over captures of any length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/app/cli.h"
#include "host/video/video_sink.h"
#include "host/video/video_timing.h"
#include "pc/vga.h"

namespace {

using host::FramePicker;
using host::SoundTrack;

// The track at the song's rate, 20 voices.
constexpr std::uint32_t kTrackHz = 30870;
constexpr pc::AudioRate kTrack{617400, 20};
using pc::VgaTiming;

constexpr std::uint64_t kRetracesPerHour = 252'310;  // 3600 s x 70.086 Hz

TEST(VideoFrames, EveryRetraceFillsOneFrameAndTheEndCompletesTheLast) {
    FramePicker picker(0);
    EXPECT_EQ(picker.framesFor(VgaTiming::retraceStart(1) - 1), 0u);  // nothing before the first picture
    for (std::uint64_t k = 1; k <= kRetracesPerHour; ++k)
        ASSERT_EQ(picker.framesFor(VgaTiming::retraceStart(k)), 1u) << k;
    EXPECT_EQ(picker.frames(), kRetracesPerHour);
    // Ending on a retrace adds nothing; between two, the last picture covers the rest.
    EXPECT_EQ(picker.framesToEnd(VgaTiming::retraceStart(kRetracesPerHour)), 0u);
    EXPECT_EQ(picker.framesToEnd(VgaTiming::retraceStart(kRetracesPerHour) + 1), 1u);
    EXPECT_EQ(picker.framesToEnd(VgaTiming::retraceStart(kRetracesPerHour + 1)), 0u);
}

TEST(VideoFrames, AMissedRetraceIsFilledByTheNextPicture) {
    FramePicker picker(0);
    EXPECT_EQ(picker.framesFor(VgaTiming::retraceStart(1)), 1u);
    EXPECT_EQ(picker.framesFor(VgaTiming::retraceStart(4)), 3u);
}

TEST(VideoFrames, ByTimeEachFrameTakesTheFirstRetraceAtOrAfterIt) {
    for (unsigned fps : {60u, 24u, 71u}) {
        SCOPED_TRACE(fps);
        FramePicker picker(fps);
        std::uint64_t frame = 0;
        for (std::uint64_t k = 1; k <= kRetracesPerHour; ++k) {
            const pc::Time t = VgaTiming::retraceStart(k);
            const std::uint64_t n = picker.framesFor(t);
            for (std::uint64_t j = frame; j < frame + n; ++j) {
                const pc::Time due = pc::periodicEventTime(0, j, 1, fps);
                ASSERT_LE(due, t) << j;
                if (k > 1) {  // an earlier retrace would have served it
                    ASSERT_GT(due, VgaTiming::retraceStart(k - 1)) << j;
                }
            }
            frame += n;
        }
        // No drift: exactly the frames due by the last retrace of the hour.
        const double seconds = pc::timeToSeconds(VgaTiming::retraceStart(kRetracesPerHour));
        EXPECT_EQ(picker.frames(), static_cast<std::uint64_t>(std::floor(seconds * fps)) + 1);
        const pc::Time end = pc::secondsToTime(3600.5);
        picker.framesToEnd(end);
        EXPECT_EQ(picker.frames(), static_cast<std::uint64_t>(std::ceil(3600.5 * fps)));
    }
}

std::vector<std::int16_t> ramp(std::size_t frames, std::int16_t from = 0) {
    std::vector<std::int16_t> v;
    for (std::size_t i = 0; i < frames; ++i) {
        v.push_back(static_cast<std::int16_t>(from + static_cast<int>(i)));
        v.push_back(static_cast<std::int16_t>(-from - static_cast<int>(i)));
    }
    return v;
}

TEST(VideoSound, TheSongsRatePassesUnchanged) {
    SoundTrack track(kTrackHz);
    std::vector<std::int16_t> out;
    const auto in = ramp(1000);
    track.add(in, kTrack, out);
    EXPECT_EQ(out, in);
    EXPECT_EQ(track.frames(), 1000u);
}

// A tone at `rateHz`: `frames` frames of `hz`, the right channel inverted.
std::vector<std::int16_t> tone(std::size_t frames, double hz, double rateHz, double level) {
    std::vector<std::int16_t> v;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s =
            static_cast<std::int16_t>(std::lround(level * std::sin(2 * M_PI * hz * static_cast<double>(i) / rateHz)));
        v.push_back(s);
        v.push_back(static_cast<std::int16_t>(-s));
    }
    return v;
}

// The level of `hz` in channel `ch` of `v` from frame `from` to `to` at
// kRateHz, as the sine and cosine parts of a fit.
struct Fit {
    double sine = 0, cosine = 0;
};
Fit fitTone(const std::vector<std::int16_t>& v, int ch, std::size_t from, std::size_t to, double hz) {
    Fit f;
    for (std::size_t k = from; k < to; ++k) {
        const double w = 2 * M_PI * hz * static_cast<double>(k) / kTrackHz;
        f.sine += v[2 * k + ch] * std::sin(w);
        f.cosine += v[2 * k + ch] * std::cos(w);
    }
    const double n = static_cast<double>(to - from);
    return {2 * f.sine / n, 2 * f.cosine / n};
}

TEST(VideoSound, AnotherRateKeepsPitchLevelAndTimingAcrossAnyChunks) {
    const auto in = tone(44100, 1000, 44100, 16000);  // one second at the power-up rate
    std::vector<std::int16_t> whole;
    for (const std::size_t chunk : {44100u, 1u, 7u, 441u}) {
        SCOPED_TRACE(chunk);
        SoundTrack track(kTrackHz);
        std::vector<std::int16_t> out;
        for (std::size_t at = 0; at < in.size(); at += 2 * chunk)
            ASSERT_TRUE(
                track.add({in.data() + at, std::min(2 * chunk, in.size() - at)}, pc::AudioRate{617400, 14}, out));
        track.end(pc::secondsToTime(0.5), out);  // the track is already longer than that
        ASSERT_EQ(track.frames(), kTrackHz);
        ASSERT_EQ(out.size(), 2 * track.frames());
        // Away from the edges: the same sine, in phase (the resampler's delay
        // taken out), and nothing else.
        const std::size_t from = 1000, to = kTrackHz - 1000;
        for (int ch = 0; ch < 2; ++ch) {
            const Fit f = fitTone(out, ch, from, to, 1000);
            EXPECT_NEAR(f.sine, ch == 0 ? 16000 : -16000, 16);
            EXPECT_NEAR(f.cosine, 0, 16);
            double residue = 0;
            for (std::size_t k = from; k < to; ++k) {
                const double w = 2 * M_PI * 1000 * static_cast<double>(k) / kTrackHz;
                residue = std::max(residue, std::abs(out[2 * k + ch] - f.sine * std::sin(w)));
            }
            EXPECT_LT(residue, 16);
        }
        // Chunks change nothing.
        if (whole.empty())
            whole = out;
        else
            EXPECT_EQ(out, whole);
    }
}

TEST(VideoSound, ARateChangeKeepsTheTrackOnTime) {
    // The card at its power-up rate until `change`, then at the song's: each
    // retrace it hands over the frames due at its rate since the change. The
    // resampler's lag is not mistaken for a missing card, the song's frames
    // come unchanged where their time falls, and the end is on time.
    for (const pc::AudioRate powerUp : {pc::AudioRate{617400, 14}, pc::AudioRate{617400, 19}}) {
        SCOPED_TRACE(powerUp.divisor);
        const pc::Time change = VgaTiming::retraceStart(37) + 1234;
        const pc::Time end = VgaTiming::retraceStart(700) + 99;
        SoundTrack track(kTrackHz);
        std::vector<std::int16_t> out;
        std::uint64_t before = 0, after = 0;
        const auto song = ramp(pc::periodicEventsUntil(change, end, 1, kTrackHz), 3);
        for (std::uint64_t k = 1; k <= 700; ++k) {
            const pc::Time t = VgaTiming::retraceStart(k);
            const std::uint64_t early =
                pc::periodicEventsUntil(0, std::min(t, change), powerUp.divisor, powerUp.clockHz);
            ASSERT_TRUE(track.add(tone(early - before, 440, powerUp.hz(), 9000), powerUp, out));
            before = early;
            if (t > change) {
                const std::uint64_t due = pc::periodicEventsUntil(change, t, 1, kTrackHz);
                ASSERT_TRUE(track.add({song.data() + 2 * after, 2 * (due - after)}, kTrack, out));
                after = due;
            }
            const std::size_t size = out.size();
            track.fillTo(t, 2, out);  // the resampler holds more than that
            ASSERT_EQ(out.size(), size) << k;
        }
        track.end(end, out);
        const double at = pc::timeToSeconds(change) * kTrackHz;
        const double total = pc::timeToSeconds(end) * kTrackHz;
        EXPECT_NEAR(static_cast<double>(track.frames()), total, 1.0);
        // Where the song starts in the track: within a frame of its time.
        const std::size_t first = 2 * static_cast<std::size_t>(std::lround(at));
        ASSERT_LE(first + 2 * after, out.size());
        const bool here = std::equal(song.begin(), song.begin() + 2 * after, out.begin() + first);
        const bool next = std::equal(song.begin(), song.begin() + 2 * after, out.begin() + first - 2) ||
                          std::equal(song.begin(), song.begin() + 2 * after, out.begin() + first + 2);
        EXPECT_TRUE(here || next);
        // Silence after the song only for what the song did not cover.
        EXPECT_LE(out.size() - first - 2 * after, 4u);
    }
}

TEST(VideoSound, ARateTheResamplerCannotTakeIsAnError) {
    SoundTrack track(kTrackHz);
    std::vector<std::int16_t> out;
    const auto in = ramp(10);
    EXPECT_FALSE(track.add(in, pc::AudioRate{0, 1}, out));
    EXPECT_NE(track.error().find("0"), std::string::npos);
    EXPECT_FALSE(track.add(in, pc::AudioRate{1000000000, 1}, out));
}

TEST(VideoSound, SilenceCoversARunWithoutCardExactly) {
    SoundTrack track(kTrackHz);
    std::vector<std::int16_t> out;
    for (std::uint64_t k = 1; k <= kRetracesPerHour; ++k) {
        out.clear();
        const pc::Time t = VgaTiming::retraceStart(k);
        track.fillTo(t, kTrackHz / 60, out);
        for (std::int16_t s : out) ASSERT_EQ(s, 0);
        ASSERT_EQ(out.size() % 2, 0u);
        // Never ahead of the picture, never behind by more than the slack.
        const std::uint64_t due = pc::periodicEventsUntil(0, t, 1, kTrackHz);
        ASSERT_LE(track.frames(), due);
        ASSERT_GE(track.frames() + kTrackHz / 60, due);
    }
    const pc::Time end = VgaTiming::retraceStart(kRetracesPerHour) + 12345;
    out.clear();
    track.fillTo(end, 0, out);
    const auto due = static_cast<std::uint64_t>(static_cast<pc::Wide>(end) * kTrackHz / pc::kTimeUnitsPerSecond);
    EXPECT_EQ(track.frames(), due);
}

TEST(VideoSound, ACardThatKeepsUpGetsNoSilenceInserted) {
    SoundTrack track(kTrackHz);
    std::vector<std::int16_t> out;
    // The card renders its n-th frame at origin + n / rate, the origin where it last
    // changed rate (here half a frame after power-up); at each retrace it has
    // handed over all frames due.
    const pc::Time origin = pc::kTimeUnitsPerSecond / kTrackHz / 2;
    std::uint64_t rendered = 0;
    for (std::uint64_t k = 1; k <= 70'000; ++k) {
        const pc::Time t = VgaTiming::retraceStart(k);
        const std::uint64_t due = pc::periodicEventsUntil(origin, t, 1, kTrackHz);
        const auto chunk = ramp(due - rendered, 1);
        rendered = due;
        track.add(chunk, kTrack, out);
        const std::size_t before = out.size();
        track.fillTo(t, kTrackHz / 60, out);
        ASSERT_EQ(out.size(), before) << k;
    }
    EXPECT_EQ(track.frames(), rendered);
}

TEST(VideoOptions, FormatByExtension) {
    const struct {
        const char* path;
        std::optional<host::VideoFormat> format;
    } cases[] = {
        // clang-format off
        {"show.mkv", host::VideoFormat::Lossless}, {"dir/SHOW.MKV", host::VideoFormat::Lossless},
        {"a.b.mp4", host::VideoFormat::Sharing},   {"show.avi", std::nullopt},
        {"mkv", std::nullopt},                     {"show.mkv/clip", std::nullopt},
        {"show.mkv.", std::nullopt},               {"show.mp4v", std::nullopt},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(host::videoFormatOf(c.path), c.format) << c.path;
}

TEST(VideoOptions, FramesByTimeNeedAVideoAndAWholeRate) {
    EXPECT_EQ(host::readCommandLine({"--video", "a.mkv", "--video-fps", "240"}).config.videoFps, 240u);
    EXPECT_NE(host::readCommandLine({"--video-fps", "60"}).error.find("--video-fps needs --video"), std::string::npos);
    EXPECT_NE(host::readCommandLine({"--video", "a.mkv", "--video-fps", "241"}).error.find("--video-fps"),
              std::string::npos);
}

}  // namespace
