// The WAV writer: a file on disk read back through its chunks, plain RIFF or
// RF64 once it outgrows the limit, a stream's header, and errors with a cause.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "host/outputs/wav.h"
#include "support/scratch_dir.h"
#include "support/wav_file.h"

namespace {

using testing_support::littleEndian;
using testing_support::readWavFile;

// Two runs of frames at two rates: the file on disk keeps the last.
std::vector<std::int16_t> writeFrames(host::WavWriter& w) {
    std::vector<std::int16_t> all;
    for (int part = 0; part < 2; ++part) {
        std::vector<std::int16_t> frames(2 * 1000);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<std::int16_t>(i * 37 - 20000 + part * 9999);  // both bytes vary, negatives too
        EXPECT_TRUE(w.append(frames, part == 0 ? 44100 : 30870));
        all.insert(all.end(), frames.begin(), frames.end());
    }
    return all;
}

TEST(WavWriter, FilesAreRiffUntilTheyOutgrowTheLimitThenRf64) {
    struct Case {
        const char* name;
        std::uint64_t riffLimit;
        const char* form;
    };
    const Case cases[] = {
        // clang-format off
        {"plain", host::WavWriter::kRiffLimit, "RIFF"},
        {"just fits", 72 + 8000, "RIFF"},  // 72 bytes of chunks before the 8,000 of data
        {"one byte over", 72 + 7999, "RF64"},
        // clang-format on
    };
    for (const Case& c : cases) {
        const testing_support::ScratchDir dir("wav");
        const std::string path = (dir / "w.wav").string();
        host::WavWriter w(c.riffLimit);
        ASSERT_TRUE(w.open(path)) << c.name;
        EXPECT_FALSE(w.streaming()) << c.name;
        const std::vector<std::int16_t> frames = writeFrames(w);
        ASSERT_TRUE(w.close()) << c.name;

        const testing_support::WavFile f = readWavFile(path);
        ASSERT_EQ(f.form, c.form) << c.name;
        EXPECT_EQ(f.riffBytes, f.bytes.size() - 8) << c.name;
        ASSERT_EQ(f.dataBytes, 8000u) << c.name;
        EXPECT_EQ(f.rateHz, 30870u) << c.name;
        EXPECT_EQ(f.channels, 2) << c.name;
        EXPECT_EQ(f.bits, 16) << c.name;
        EXPECT_EQ(f.samples, frames) << c.name;
        const bool rf64 = std::string(c.form) == "RF64";
        // The chunk after WAVE holds the place of ds64 in a plain file, and is ds64 in RF64.
        EXPECT_EQ(std::string(f.bytes.begin() + 12, f.bytes.begin() + 16), rf64 ? "ds64" : "JUNK") << c.name;
        if (rf64) {
            EXPECT_EQ(littleEndian(f.bytes, 4, 4), 0xFFFFFFFFu) << c.name;
            EXPECT_EQ(littleEndian(f.bytes, f.dataOffset - 4, 4), 0xFFFFFFFFu) << c.name;
            EXPECT_EQ(littleEndian(f.bytes, 36, 8), 2000u) << c.name << ": the frame count";
        }
    }
}

TEST(WavWriter, AStreamGetsItsHeaderFirstWithTheFirstRateAndTheLargestSizes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    host::WavWriter w;
    ASSERT_TRUE(w.open("/dev/fd/" + std::to_string(fds[1])));
    close(fds[1]);
    EXPECT_TRUE(w.streaming());
    const std::vector<std::int16_t> frames = writeFrames(w);  // 8 kB, within the pipe's buffer
    EXPECT_TRUE(w.close());
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    close(fds[0]);
    ASSERT_EQ(bytes.size(), 44u + 8000);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(littleEndian(bytes, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(littleEndian(bytes, 24, 4), 44100u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(littleEndian(bytes, 40, 4), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<std::int16_t>(littleEndian(bytes, 44, 2)), frames[0]);
    EXPECT_EQ(static_cast<std::int16_t>(littleEndian(bytes, 44 + 7998, 2)), frames.back());
}

TEST(WavWriter, FailuresKeepTheirCause) {
    host::WavWriter full;
    ASSERT_TRUE(full.open("/dev/full"));
    std::vector<std::int16_t> frames(2 * 100000);
    full.append(frames, 30870);
    EXPECT_FALSE(full.close());
    EXPECT_EQ(full.error(), ENOSPC);

    host::WavWriter nowhere;
    const testing_support::ScratchDir dir("wav");
    EXPECT_FALSE(nowhere.open((dir / "no/such/x.wav").string()));
    EXPECT_EQ(nowhere.error(), ENOENT);
}

}  // namespace
