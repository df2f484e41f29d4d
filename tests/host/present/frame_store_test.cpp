// The ring of retrace frames the window and the page pick their picture from.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "host/present/frame_store.h"

namespace {

// Frames whose look is given by a number, at the time of their retrace.
struct Frames {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64000), dac = std::vector<std::uint8_t>(768);
    pc::Frame at(std::uint64_t retrace, int look, std::uint8_t mode = 0x13) {
        pixels[32000] = static_cast<std::uint8_t>(look);
        dac[767] = static_cast<std::uint8_t>(look >> 8);
        return {pixels, dac, mode, retrace, pc::secondsToTime(retrace / 70.0)};
    }
};

int lookOf(const host::FrameStore::Shown& s) { return s.picture->pixels[32000] | s.picture->dac[767] << 8; }

TEST(FrameStore, ShowsTheNewestFrameDueAndNeverAnOlderOneThanBefore) {
    host::FrameStore store;
    Frames f;
    EXPECT_EQ(store.show(1.0).picture, nullptr) << "nothing to show yet";
    for (std::uint64_t r = 1; r <= 10; ++r) store.add(f.at(r, static_cast<int>(r)));
    EXPECT_EQ(store.show(0.0).retrace, 1u) << "none due yet: the oldest kept";
    EXPECT_EQ(store.show(5.5 / 70).retrace, 5u);
    EXPECT_EQ(lookOf(store.shown()), 5);
    EXPECT_EQ(store.show(2.0 / 70).retrace, 5u) << "a clock that steps back holds the picture";
    EXPECT_EQ(store.show(100.0).retrace, 10u);
    store.clear();
    EXPECT_EQ(store.show(100.0).picture, nullptr);
    store.add(f.at(1, 1));
    EXPECT_EQ(store.show(0.0).retrace, 1u) << "a new run starts afresh";
}

TEST(FrameStore, KeepsTheLatestFramesAndStoresLookalikesOnce) {
    host::FrameStore store;
    Frames f;
    const std::uint64_t n = host::FrameStore::kFrames;
    for (std::uint64_t r = 1; r <= n + 36; ++r) store.add(f.at(r, static_cast<int>(r / 4)));  // four alike in a row
    const auto& oldest = store.show(0.0);
    EXPECT_EQ(oldest.retrace, 37u) << "the ring holds the latest " << n;
    EXPECT_EQ(lookOf(oldest), 9);
    const std::uint64_t version = oldest.picture->version;
    EXPECT_EQ(store.show(38.5 / 70).picture->version, version) << "alike: the same picture";
    EXPECT_NE(store.show(40.5 / 70).picture->version, version);
    EXPECT_LE(store.pictures(), n / 4 + 2);
    // Frames outside the picture mode are all black alike, whatever their bytes.
    store.add(f.at(200, 1, 3));
    store.add(f.at(201, 2, 3));
    EXPECT_EQ(store.show(201.5 / 70).picture->version, store.show(200.5 / 70).picture->version);
}

TEST(FrameStore, SaysWhenThePictureNextChanges) {
    host::FrameStore store;
    Frames f;
    EXPECT_EQ(store.nextChange(), std::numeric_limits<double>::infinity()) << "nothing kept";
    for (std::uint64_t r = 1; r <= 9; ++r) store.add(f.at(r, static_cast<int>(r / 4)));  // looks 0 0 0 1 1 1 1 2 2
    EXPECT_NEAR(store.nextChange(), 1 / 70.0, 1e-9) << "none shown: the oldest kept";
    store.show(1.5 / 70);
    EXPECT_NEAR(store.nextChange(), 4 / 70.0, 1e-9) << "not the next frame, which looks the same";
    store.show(5.5 / 70);
    EXPECT_NEAR(store.nextChange(), 8 / 70.0, 1e-9);
    store.show(9.5 / 70);
    EXPECT_EQ(store.nextChange(), std::numeric_limits<double>::infinity()) << "the newest is shown";
}

// A show that leads what is heard by a few frames makes a few pictures, not
// the ring's worth; the picture on screen stays whole however many frames
// come after it.
TEST(FrameStore, MakesOnlyThePicturesInFlightAndKeepsTheShownOneWhole) {
    host::FrameStore store;
    Frames f;
    for (std::uint64_t r = 1; r <= 2000; ++r) {
        store.add(f.at(r, static_cast<int>(r)));
        if (r > 8) store.show((r - 7.5) / 70);  // heard 8 frames behind
    }
    EXPECT_LE(store.pictures(), 11u);
    const host::FrameStore::Shown shown = store.shown();
    const int look = lookOf(shown);
    for (std::uint64_t r = 2001; r <= 2300; ++r) store.add(f.at(r, static_cast<int>(r)));
    EXPECT_EQ(lookOf(shown), look) << "the shown picture was reused while on screen";
    EXPECT_EQ(shown.retrace, 1992u);
}

}  // namespace
