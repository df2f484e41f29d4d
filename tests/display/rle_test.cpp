#include "display/rle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "assets/assets.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::size_t packedLength(std::span<const std::uint8_t> stream) { return stream[0] | (stream[1] << 8); }

// A destination with guard bytes on both sides, to see any write outside it.
struct Guarded {
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kMark = 0xA5;
    explicit Guarded(std::size_t n) : bytes(n + 2 * kGuard, kMark), size(n) {}
    std::span<std::uint8_t> dest() { return {bytes.data() + kGuard, size}; }
    bool guardsIntact() const {
        return std::all_of(bytes.begin(), bytes.begin() + kGuard, [](auto b) { return b == kMark; }) &&
               std::all_of(bytes.end() - kGuard, bytes.end(), [](auto b) { return b == kMark; });
    }
    Bytes inside() const { return Bytes(bytes.begin() + kGuard, bytes.end() - kGuard); }
    Bytes bytes;
    std::size_t size;
};

struct PictureCase {
    const char* name;
    std::span<const std::uint8_t> packed;
    // Rows the scenes show; the lettering must lie within them.
    std::vector<std::pair<int, int>> shownRows;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class PackedPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(PackedPicture, DecodesToAWholePictureInTheGreyRampReadingExactlyItsLength) {
    const PictureCase& c = GetParam();
    ASSERT_GE(c.packed.size(), 3u) << "the asset is missing";
    EXPECT_EQ(packedLength(c.packed), c.packed.size());
    Guarded out(64000);
    const display::RleResult r = display::decodeRle(c.packed, out.dest());
    EXPECT_EQ(r.bytesRead, packedLength(c.packed));
    EXPECT_EQ(r.bytesWritten, 64000u);
    EXPECT_TRUE(out.guardsIntact());
    const Bytes picture = out.inside();
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](auto p) { return p <= 31; }));
    EXPECT_TRUE(std::any_of(picture.begin(), picture.end(), [](auto p) { return p == 31; })) << "no lettering";
    for (int y = 0; y < 200; ++y) {
        const bool shown = std::any_of(c.shownRows.begin(), c.shownRows.end(),
                                       [y](auto band) { return y >= band.first && y <= band.second; });
        if (shown) continue;
        const auto row = picture.begin() + y * 320;
        EXPECT_TRUE(std::all_of(row, row + 320, [](auto p) { return p == 0; })) << "ink in row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Assets, PackedPicture,
    testing::Values(PictureCase{"Title", assets::PackedPictureA, {{0, 61}, {63, 82}, {85, 104}, {105, 184}}},
                    PictureCase{"Credits",
                                assets::PackedPictureB,
                                {{23, 47}, {61, 80}, {81, 99}, {101, 119}, {123, 142}, {145, 164}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PackedPictureTitle, LeavesTheFirstLettersHollowClearForTheEyes) {
    Bytes picture(64000);
    display::decodeRle(assets::PackedPictureA, picture);
    // The eye block covers columns 12-35 of rows 125-140, inside the O.
    for (int y = 125; y < 141; ++y) {
        for (int x = 12; x < 36; ++x) EXPECT_EQ(picture[y * 320 + x], 0) << x << "," << y;
    }
    // ...and the O's stroke is there on both sides of it: lit metal, more than
    // the faint fringe of an edge.
    const auto row = picture.begin() + 133 * 320;
    EXPECT_GE(*std::max_element(row, row + 12), 16);
    EXPECT_GE(*std::max_element(row + 36, row + 48), 16);
}

// Packets one by one: what each control byte produces and consumes.
TEST(DecodeRle, ControlBytes) {
    struct Case {
        const char* what;
        Bytes packets;  // after L
        std::size_t written;  // output bytes
        std::uint8_t value;  // what they all are
    };
    Bytes literal127(128, 9);
    literal127[0] = 0x7F;
    const Case cases[] = {
        // clang-format off
      {"FFh runs its value 127 times", {0xFF, 7}, 127, 7},
      {"81h runs it once", {0x81, 7}, 1, 7},
      {"80h writes nothing but consumes its value", {0x80, 7}, 0, 0},
      {"7Fh copies 127 bytes", literal127, 127, 9},
      {"01h copies one byte", {0x01, 9}, 1, 9},
      {"00h copies nothing", {0x00}, 0, 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        Bytes stream(2 + c.packets.size());
        std::copy(c.packets.begin(), c.packets.end(), stream.begin() + 2);
        stream[0] = std::uint8_t(stream.size());
        Guarded out(200);
        const display::RleResult r = display::decodeRle(stream, out.dest());
        EXPECT_EQ(r.bytesRead, stream.size()) << c.what;
        EXPECT_EQ(r.bytesWritten, c.written) << c.what;
        const Bytes inside = out.inside();
        EXPECT_TRUE(std::all_of(inside.begin(), inside.begin() + std::ptrdiff_t(c.written), [&](auto b) {
            return b == c.value;
        })) << c.what;
        EXPECT_EQ(inside[c.written], Guarded::kMark) << c.what << ": wrote past its packet";
    }
}

TEST(DecodeRle, PacketsFollowOneAnotherInOrder) {
    const Bytes stream = {11, 0, 0x83, 5, 0x02, 1, 2, 0x00, 0x80, 4, 0x81};
    // The last control byte 81h lies at offset 10 < L = 11 but its value would
    // be at offset 11, past the stream: it is dropped.
    Bytes out(16, 0xEE);
    const display::RleResult r = display::decodeRle(stream, out);
    EXPECT_EQ(r.bytesWritten, 5u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{5, 5, 5, 1, 2, 0xEE}));
    EXPECT_EQ(r.bytesRead, stream.size());
}

// The end is tested only after a packet, so a packet that crosses L is
// decoded whole, and so is the first packet when L is below 3.
TEST(DecodeRle, TestsTheEndAfterEachPacket) {
    const Bytes crossing = {5, 0, 0x01, 1, 0x03, 2, 3, 4, 0x81, 9};
    Bytes out(16, 0);
    display::RleResult r = display::decodeRle(crossing, out);
    EXPECT_EQ(r.bytesRead, 8u);
    EXPECT_EQ(r.bytesWritten, 4u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{1, 2, 3, 4}));

    for (std::uint8_t length : {0, 1, 2}) {
        const Bytes shortL = {length, 0, 0x82, 6, 0x82, 7};
        r = display::decodeRle(shortL, out);
        EXPECT_EQ(r.bytesRead, 4u) << int(length);
        EXPECT_EQ(r.bytesWritten, 2u) << int(length);
    }
}

TEST(DecodeRle, MalformedStreamsStayInBounds) {
    struct Case {
        const char* what;
        Bytes stream;
        std::size_t destSize;
        std::size_t read, written;
    };
    const Case cases[] = {
        // clang-format off
      {"empty stream", {}, 8, 0, 0},
      {"only one byte of L", {5}, 8, 1, 0},
      {"L and nothing else", {2, 0}, 8, 2, 0},
      {"L past the stream's end", {0xFF, 0xFF, 0x82, 1}, 8, 4, 2},
      {"run value missing", {4, 0, 0x85}, 8, 3, 0},
      {"literal cut short", {8, 0, 0x05, 1, 2}, 8, 5, 2},
      {"run longer than the destination", {4, 0, 0xFF, 3}, 8, 4, 8},
      {"literal longer than the destination", {13, 0, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4, 13, 4},
      {"more packets than the destination holds", {8, 0, 0x83, 1, 0x83, 2, 0x83, 3}, 7, 8, 7},
      {"no destination at all", {4, 0, 0x90, 1}, 0, 4, 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        // The stream in a buffer of exactly its size, so a read past it is seen
        // by the address sanitizer.
        auto stream = std::make_unique<std::uint8_t[]>(c.stream.size() + 1);
        std::copy(c.stream.begin(), c.stream.end(), stream.get());
        Guarded out(c.destSize);
        const display::RleResult r = display::decodeRle({stream.get(), c.stream.size()}, out.dest());
        EXPECT_EQ(r.bytesRead, c.read) << c.what;
        EXPECT_EQ(r.bytesWritten, c.written) << c.what;
        EXPECT_TRUE(out.guardsIntact()) << c.what;
    }
}

TEST(DecodeRle, RandomStreamsStayInBounds) {
    std::mt19937 random(1994);
    for (int i = 0; i < 2000; ++i) {
        Bytes stream(random() % 300);
        for (auto& b : stream) b = std::uint8_t(random());
        if (stream.size() >= 2 && i % 2 == 0) {
            // Half of them with a plausible L, so that the packets get decoded.
            const std::size_t length = random() % (stream.size() + 40);
            stream[0] = std::uint8_t(length);
            stream[1] = std::uint8_t(length >> 8);
        }
        Guarded out(random() % 400);
        const display::RleResult r = display::decodeRle(stream, out.dest());
        ASSERT_LE(r.bytesRead, stream.size());
        ASSERT_LE(r.bytesWritten, out.size);
        ASSERT_TRUE(out.guardsIntact());
    }
}

}  // namespace
