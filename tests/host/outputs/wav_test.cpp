// The WAV writer: a file on disk read back through its chunks, plain RIFF or
// RF64 once it outgrows the limit, a stream's header, and errors with a cause.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/outputs/wav.h"
#include "support/scratch_dir.h"
#include "support/wav_file.h"

namespace {

using testing_support::littleEndian;
using testing_support::readWavFile;
using testing_support::WavFile;

// Every field of the format chunk against the format: PCM (tag 1) in a
// 16-byte chunk, two channels of 16 bits, and the byte rate and block
// alignment that these make at the rate.
void expectStereo16(const WavFile& f, std::uint32_t rateHz) {
    EXPECT_EQ(f.fmtBytes, 16u);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.rateHz, rateHz);
    EXPECT_EQ(f.byteRate, rateHz * 2 * 2);
    EXPECT_EQ(f.blockAlign, 2 * 2);
    EXPECT_EQ(f.bits, 16);
}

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

        SCOPED_TRACE(c.name);
        const WavFile f = readWavFile(path);
        ASSERT_EQ(f.form, c.form) << c.name;
        EXPECT_EQ(f.riffBytes, f.bytes.size() - 8) << c.name;
        ASSERT_EQ(f.dataBytes, 8000u) << c.name;
        EXPECT_EQ(f.dataOffset + f.dataBytes, f.bytes.size()) << c.name << ": the data chunk ends the file";
        expectStereo16(f, 30870);
        EXPECT_EQ(f.samples, frames) << c.name;
        const bool rf64 = std::string(c.form) == "RF64";
        // The chunk after WAVE holds the place of ds64 in a plain file, and is ds64 in RF64.
        EXPECT_EQ(std::string(f.bytes.begin() + 12, f.bytes.begin() + 16), rf64 ? "ds64" : "JUNK") << c.name;
        EXPECT_EQ(littleEndian(f.bytes, 16, 4), 28u) << c.name << ": ds64's size, with an empty table";
        if (rf64) {
            EXPECT_EQ(littleEndian(f.bytes, 4, 4), 0xFFFFFFFFu) << c.name;
            EXPECT_EQ(littleEndian(f.bytes, f.dataOffset - 4, 4), 0xFFFFFFFFu) << c.name;
            EXPECT_EQ(f.ds64Frames, 2000u) << c.name << ": the frame count";
            EXPECT_EQ(littleEndian(f.bytes, 44, 4), 0u) << c.name << ": the table's length";
        } else {
            EXPECT_EQ(littleEndian(f.bytes, f.dataOffset - 4, 4), 8000u) << c.name;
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
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(littleEndian(bytes, 40, 4), 0xFFFFFFFFu);
    const WavFile f = testing_support::parseWav(bytes);
    EXPECT_EQ(f.form, "RIFF");
    expectStereo16(f, 44100);
    EXPECT_EQ(f.dataOffset, 44u);
    EXPECT_EQ(static_cast<std::int16_t>(littleEndian(bytes, 44, 2)), frames[0]);
    EXPECT_EQ(static_cast<std::int16_t>(littleEndian(bytes, 44 + 7998, 2)), frames.back());
}

// A file-size limit in bytes (RLIMIT_FSIZE counts bytes; ulimit -f, whole
// KiB, always lands on a frame after the header) that falls anywhere in a
// frame: the write fails with EFBIG, and the file keeps the whole frames that
// fit, no more and no fewer, with a header that says so.
TEST(WavWriter, ASizeLimitInsideAFrameLeavesWholeFrames) {
    std::vector<std::int16_t> frames(2 * 3000);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<std::int16_t>(i * 41 - 30000);
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    for (rlim_t into = 0; into < 4; ++into) {
        const rlim_t limit = 4000 + into;
        SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
        const testing_support::ScratchDir dir("wav");
        const std::string path = (dir / "w.wav").string();
        host::WavWriter w;
        ASSERT_TRUE(w.open(path));
        rlimit cut = was;
        cut.rlim_cur = std::min(limit, was.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        for (std::size_t at = 0; at < frames.size(); at += 2 * 500)
            w.append(std::span(frames).subspan(at, 2 * 500), 30870);
        const bool closed = w.close();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
        EXPECT_FALSE(closed);
        EXPECT_EQ(w.error(), EFBIG);

        const WavFile f = readWavFile(path);
        ASSERT_EQ(f.form, "RIFF");
        expectStereo16(f, 30870);
        EXPECT_EQ(f.riffBytes, f.bytes.size() - 8);
        EXPECT_EQ(f.dataOffset + f.dataBytes, f.bytes.size()) << "the data chunk ends the file";
        EXPECT_EQ(f.dataBytes % 4, 0u) << "whole frames";
        EXPECT_LE(f.bytes.size(), limit);
        EXPECT_GT(f.bytes.size() + 4, limit) << "a whole frame that fitted was lost";
        ASSERT_LE(f.samples.size(), frames.size());
        EXPECT_TRUE(std::equal(f.samples.begin(), f.samples.end(), frames.begin()));
    }
    std::signal(SIGXFSZ, oldHandler);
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
