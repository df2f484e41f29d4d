// What a video's frames and sound are made of, by virtual time; the ffmpeg
// runs themselves are tried by tests/host/video.sh.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/video.h"
#include "pc/vga.h"

namespace {

TEST(Video, FramesBeginAtEachRetraceOrAtEachTickOfTheRate) {
    const host::VideoClock everyRetrace(0), sixty(60);
    EXPECT_EQ(everyRetrace.frameStart(0), 0u) << "the black screen before the first retrace";
    EXPECT_EQ(everyRetrace.frameStart(7), pc::VgaTiming::retraceStart(7));
    EXPECT_EQ(everyRetrace.framesBefore(0), 0u);
    EXPECT_EQ(everyRetrace.framesBefore(1), 1u);
    EXPECT_EQ(everyRetrace.framesBefore(pc::VgaTiming::retraceStart(7)), 7u) << "retrace 7 itself not yet";
    EXPECT_EQ(everyRetrace.framesUntil(pc::VgaTiming::retraceStart(7)), 8u);
    EXPECT_EQ(sixty.frameStart(60), pc::kTimeUnitsPerSecond);
    EXPECT_EQ(sixty.framesUntil(pc::kTimeUnitsPerSecond), 61u);
    EXPECT_EQ(sixty.framesBefore(pc::kTimeUnitsPerSecond), 60u);
    // Ten hours in: still exactly on the rational clock, nothing accumulated.
    const std::uint64_t k = 10ull * 3600 * 25175000 / (800 * 449);
    EXPECT_EQ(everyRetrace.framesUntil(pc::VgaTiming::retraceStart(k)), k + 1);
    EXPECT_EQ(sixty.framesUntil(36000 * pc::kTimeUnitsPerSecond), 36000u * 60 + 1);
}

TEST(Video, SoundFramesFollowVirtualTimeWithTheRemainderCarried) {
    EXPECT_EQ(host::audioFramesBefore(0, 44100), 0u);
    EXPECT_EQ(host::audioFramesBefore(1, 44100), 1u) << "frame 0 lies at time 0";
    EXPECT_EQ(host::audioFramesBefore(pc::kTimeUnitsPerSecond, 30870), 30870u);
    // Summed retrace by retrace, rounding each step would drift; from the time it cannot.
    const pc::Time t = pc::VgaTiming::retraceStart(2'522'000);  // about 10 hours
    const double exact = pc::timeToSeconds(t) * 30870;
    EXPECT_NEAR(static_cast<double>(host::audioFramesBefore(t, 30870)), exact, 1.0);
}

TEST(Video, TheKindComesFromTheExtensionAndFfmpegFromPath) {
    EXPECT_EQ(host::videoKind("a/show.mkv"), host::VideoKind::Lossless);
    EXPECT_EQ(host::videoKind("show.mp4"), host::VideoKind::Sharing);
    EXPECT_FALSE(host::videoKind(".mkv.avi"));
    EXPECT_FALSE(host::videoKind("mp4"));

    const auto dir = std::filesystem::temp_directory_path() / ("oddball-path-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    std::ofstream(dir / "a" / "tool") << "not executable";
    std::ofstream(dir / "b" / "tool") << "#!/bin/sh\n";
    chmod((dir / "b" / "tool").c_str(), 0755);
    std::filesystem::create_directories(dir / "c" / "tool");  // a folder of that name
    const std::string path = (dir / "c").string() + ":" + (dir / "a").string() + "::" + (dir / "b").string();
    EXPECT_EQ(host::findOnPath("tool", path.c_str()), (dir / "b" / "tool").string());
    EXPECT_EQ(host::findOnPath("tool", (dir / "a").c_str()), "");
    EXPECT_EQ(host::findOnPath("tool", nullptr), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
