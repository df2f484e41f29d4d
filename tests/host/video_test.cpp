// The video's timing without ffmpeg: which frames each retrace fills, and the
// sound track at one rate, over captures of any length.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/cli.h"
#include "host/video.h"
#include "pc/vga.h"

namespace {

using host::FramePicker;
using host::SoundTrack;
using pc::VgaTiming;

constexpr std::uint64_t kRetracesPerHour = 252'310;  // 3600 s x 70.086 Hz

TEST(VideoFrames, EveryRetraceFillsOneFrameAndTheEndCompletesTheLast) {
    FramePicker picker(0);
    EXPECT_EQ(picker.framesFor(VgaTiming::retraceStart(1) - 1), 0u);  // nothing before the first picture
    for (std::uint64_t k = 1; k <= kRetracesPerHour; ++k) ASSERT_EQ(picker.framesFor(VgaTiming::retraceStart(k)), 1u) << k;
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
    SoundTrack track;
    std::vector<std::int16_t> out;
    const auto in = ramp(1000);
    track.add(in, SoundTrack::kRateHz, out);
    EXPECT_EQ(out, in);
    EXPECT_EQ(track.frames(), 1000u);
}

TEST(VideoSound, AnotherRateKeepsItsLengthInTimeAcrossAnyChunks) {
    for (const std::size_t chunk : {1u, 7u, 441u, 44100u}) {
        SCOPED_TRACE(chunk);
        SoundTrack track;
        std::vector<std::int16_t> out;
        const auto in = ramp(44100, -20000);  // one second at the power-up rate, a straight line
        for (std::size_t at = 0; at < in.size(); at += 2 * chunk)
            track.add({in.data() + at, std::min(2 * chunk, in.size() - at)}, 44100, out);
        EXPECT_NEAR(static_cast<double>(track.frames()), SoundTrack::kRateHz, 1.0);
        ASSERT_EQ(out.size(), 2 * track.frames());
        // On a line, interpolation stays on the line: output k lies at input k x 44100 / 30870.
        for (std::size_t k = 0; k < track.frames(); ++k) {
            const double expected = -20000 + static_cast<double>(k) * 44100 / SoundTrack::kRateHz;
            ASSERT_NEAR(out[2 * k], expected, 0.51) << k;
            ASSERT_NEAR(out[2 * k + 1], -expected, 0.51) << k;
        }
    }
}

TEST(VideoSound, SilenceCoversARunWithoutCardExactly) {
    SoundTrack track;
    std::vector<std::int16_t> out;
    for (std::uint64_t k = 1; k <= kRetracesPerHour; ++k) {
        out.clear();
        const pc::Time t = VgaTiming::retraceStart(k);
        track.fillTo(t, SoundTrack::kRateHz / 60, out);
        for (std::int16_t s : out) ASSERT_EQ(s, 0);
        ASSERT_EQ(out.size() % 2, 0u);
        // Never ahead of the picture, never behind by more than the slack.
        const std::uint64_t due = pc::periodicEventsUntil(0, t, 1, SoundTrack::kRateHz);
        ASSERT_LE(track.frames(), due);
        ASSERT_GE(track.frames() + SoundTrack::kRateHz / 60, due);
    }
    const pc::Time end = VgaTiming::retraceStart(kRetracesPerHour) + 12345;
    out.clear();
    track.fillTo(end, 0, out);
    const auto due = static_cast<std::uint64_t>(static_cast<pc::Wide>(end) * SoundTrack::kRateHz / pc::kTimeUnitsPerSecond);
    EXPECT_EQ(track.frames(), due);
}

TEST(VideoSound, ACardThatKeepsUpGetsNoSilenceInserted) {
    SoundTrack track;
    std::vector<std::int16_t> out;
    // The card renders its n-th frame at origin + n / rate, the origin where it last
    // changed rate (here half a frame after power-up); at each retrace it has
    // handed over all frames due.
    const pc::Time origin = pc::kTimeUnitsPerSecond / SoundTrack::kRateHz / 2;
    std::uint64_t rendered = 0;
    for (std::uint64_t k = 1; k <= 70'000; ++k) {
        const pc::Time t = VgaTiming::retraceStart(k);
        const std::uint64_t due = pc::periodicEventsUntil(origin, t, 1, SoundTrack::kRateHz);
        const auto chunk = ramp(due - rendered, 1);
        rendered = due;
        track.add(chunk, SoundTrack::kRateHz, out);
        const std::size_t before = out.size();
        track.fillTo(t, SoundTrack::kRateHz / 60, out);
        ASSERT_EQ(out.size(), before) << k;
    }
    EXPECT_EQ(track.frames(), rendered);
}

TEST(VideoOptions, FormatByExtension) {
    const struct {
        const char* path;
        std::optional<host::VideoFormat> format;
    } cases[] = {
        {"show.mkv", host::VideoFormat::Lossless}, {"dir/SHOW.MKV", host::VideoFormat::Lossless},
        {"a.b.mp4", host::VideoFormat::Sharing},   {"show.avi", std::nullopt},
        {"mkv", std::nullopt},                     {"show.mkv/clip", std::nullopt},
        {"show.mkv.", std::nullopt},               {"show.mp4v", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(host::videoFormatOf(c.path), c.format) << c.path;
}

TEST(VideoOptions, FramesByTimeNeedAVideoAndAWholeRate) {
    EXPECT_EQ(host::parseCommandLine({"--video", "a.mkv", "--video-fps", "240"}).config.videoFps, 240u);
    EXPECT_NE(host::parseCommandLine({"--video-fps", "60"}).error.find("--video-fps needs --video"), std::string::npos);
    EXPECT_NE(host::parseCommandLine({"--video", "a.mkv", "--video-fps", "241"}).error.find("--video-fps"),
              std::string::npos);
}

}  // namespace
