// Reads a 16-bit stereo WAV file back: the format and the data chunk found by
// walking the chunks, RIFF or RF64 (whose sizes are in the ds64 chunk).
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct WavFile {
    std::string form;  // "RIFF" or "RF64"; empty when the file is no WAV
    std::uint32_t fmtBytes = 0;  // the fmt chunk's stated size
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rateHz = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
    std::uint64_t riffBytes = 0;  // as the header or ds64 states it
    std::uint64_t ds64Frames = 0;  // RF64's frame count
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;  // as stated; the samples stop at the file's end
    std::vector<std::uint8_t> bytes;  // the whole file
    std::vector<std::int16_t> samples;  // interleaved left, right
    std::size_t frames() const { return samples.size() / 2; }
};

inline std::uint64_t littleEndian(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

inline WavFile parseWav(std::vector<std::uint8_t> bytes) {
    WavFile w;
    w.bytes = std::move(bytes);
    const auto& b = w.bytes;
    auto tagAt = [&](std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); };
    if (b.size() < 12 || tagAt(8) != "WAVE" || (tagAt(0) != "RIFF" && tagAt(0) != "RF64")) return w;
    w.form = tagAt(0);
    w.riffBytes = littleEndian(b, 4, 4);
    std::uint64_t ds64Data = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id = tagAt(at);
        std::uint64_t size = littleEndian(b, at + 4, 4);
        if (id == "ds64" && at + 8 + 24 <= b.size()) {
            w.riffBytes = littleEndian(b, at + 8, 8);
            ds64Data = littleEndian(b, at + 16, 8);
            w.ds64Frames = littleEndian(b, at + 24, 8);
        } else if (id == "fmt " && at + 24 <= b.size()) {
            w.fmtBytes = static_cast<std::uint32_t>(size);
            w.formatTag = static_cast<std::uint16_t>(littleEndian(b, at + 8, 2));
            w.channels = static_cast<std::uint16_t>(littleEndian(b, at + 10, 2));
            w.rateHz = static_cast<std::uint32_t>(littleEndian(b, at + 12, 4));
            w.byteRate = static_cast<std::uint32_t>(littleEndian(b, at + 16, 4));
            w.blockAlign = static_cast<std::uint16_t>(littleEndian(b, at + 20, 2));
            w.bits = static_cast<std::uint16_t>(littleEndian(b, at + 22, 2));
        } else if (id == "data") {
            if (w.form == "RF64" && size == 0xFFFFFFFFu) size = ds64Data;
            w.dataOffset = at + 8;
            w.dataBytes = size;
            const std::uint64_t end = std::min<std::uint64_t>(b.size(), w.dataOffset + size);
            for (std::uint64_t i = w.dataOffset; i + 1 < end; i += 2)
                w.samples.push_back(static_cast<std::int16_t>(littleEndian(b, i, 2)));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

inline WavFile readWavFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return parseWav({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

}  // namespace testing_support
