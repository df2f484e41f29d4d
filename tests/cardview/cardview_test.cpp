// The view against what it shows: the lanes' numbers read back from the
// picture against the card's registers at the same retrace, the highlighted
// row against the trace's positions, the scopes against the card's address
// engine, the show unchanged with the view watching, and a golden of the
// view at the title, the credits and the last act. After a deliberate change
// of the view, look at its pictures (ODDBALL_VIEW_PNG_DIR=DIR writes them)
// and regenerate:
//
//   ODDBALL_UPDATE_GOLDEN=1 BUILD/tests/test_cardview --gtest_filter='ViewGolden.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cardview/gather.h"
#include "cardview/snapshot.h"
#include "cardview/view.h"
#include "cardview/view_reader.h"
#include "cardview/viewer.h"
#include "cardview/watched_run.h"
#include "host/outputs/png.h"
#include "pc/gf1_card_bus.h"
#include "support/golden.h"
#include "support/scratch_dir.h"

namespace {

using cardview::LaneField;
using cardview::Picture;
using cardview_test::readText;

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string field(const Picture& p, unsigned voice, LaneField f) {
    return readText(p, cardview::fieldX(f), cardview::laneY(voice) + cardview::kTextInset,
                    cardview::fieldPlace(f).cells);
}

host::Config headless(double keyAt) {
    host::Config c;
    c.headless = true;
    c.keyAtSeconds = keyAt;
    return c;
}

TEST(CardView, LanesShowTheCardsRegistersAtTheSameRetrace) {
    cardview::Viewer view;
    cardview_test::CardTap tap(view);
    unsigned checked = 0, moved = 0;
    std::map<unsigned, std::uint32_t> lastPosition;
    cardview_test::WatchedRun calls;
    calls.onFrame = [&](const pc::Frame& f) {
        if (f.retrace % 13 != 0 || !tap.card) return;  // a spread of moments through rows and ticks
        const Picture& p = view.viewAt(f);
        for (unsigned v = 0; v < cardview::kVoices; ++v) {
            SCOPED_TRACE("retrace " + std::to_string(f.retrace) + " voice " + std::to_string(v));
            const pc::Gf1Voice& r = tap.card->voice(v);
            EXPECT_EQ(field(p, v, LaneField::Position), hex(r.position >> 9, 5));
            EXPECT_EQ(field(p, v, LaneField::Start), hex(r.start >> 9, 5));
            EXPECT_EQ(field(p, v, LaneField::End), hex(r.end >> 9, 5));
            EXPECT_EQ(field(p, v, LaneField::Volume).substr(0, 3), hex(r.volume, 3));
            EXPECT_EQ(field(p, v, LaneField::Bits), r.control.sixteenBit ? "16" : " 8");
            const bool active = v < tap.card->activeVoices();
            EXPECT_EQ(cardview_test::inkOf(p, 1, cardview::laneY(v) + cardview::kTextInset, 2),
                      active ? cardview::palette::kBright : cardview::palette::kDim);
            if (lastPosition.count(v) && lastPosition[v] != r.position) ++moved;
            lastPosition[v] = r.position;
            ++checked;
        }
    };
    ASSERT_EQ(cardview_test::runWatched(headless(35), &tap, 60, calls), 0);
    EXPECT_GT(checked, 32u * 100);
    EXPECT_GT(moved, checked / 10) << "the voices hardly moved: the check compared still registers";
}

// The heading's row and the highlighted one, and SyncPosition, at each
// retrace: SyncPosition is the trace's last position, and the row moves on by
// one (or starts a new pattern at 0) exactly when the position does.
TEST(CardView, HighlightedRowFollowsTheTracesPositions) {
    cardview::Viewer view;
    std::vector<std::pair<pc::Time, unsigned>> positions;
    unsigned position = 0, lastPosition = 0, frames = 0, rowsSeen = 0;
    int lastRow = -1;
    cardview_test::WatchedRun calls;
    calls.onTrace = [&](pc::Time, std::string_view line) {
        if (line.starts_with("position ")) position = static_cast<unsigned>(std::stoul(std::string(line.substr(9))));
    };
    calls.onFrame = [&](const pc::Frame& f) {
        const Picture& p = view.viewAt(f);
        ++frames;
        const std::string machine = readText(p, 1, cardview::kMachineY + cardview::kTextInset, 20);
        SCOPED_TRACE("retrace " + std::to_string(f.retrace) + ": " + machine);
        EXPECT_EQ(machine.substr(8, 9), "SYNC " + hex(position, 4));
        const std::string song = readText(p, 1, cardview::kSongY + cardview::kTextInset, 30);
        if (song.substr(5) == std::string("NOT PLAYING").append(14, ' ')) return;
        const int y = cardview::rowY(cardview::kRowsAround);
        const std::string current = readText(p, 1, y + cardview::kTextInset, 2);
        EXPECT_EQ(song.substr(22, 6), "ROW " + current) << song;
        EXPECT_EQ(p.at(0, y), cardview::palette::kCurrentRow);
        const int row = std::stoi(current, nullptr, 16);
        if (lastRow >= 0 && position == lastPosition) {
            EXPECT_EQ(row, lastRow);
        } else if (lastRow >= 0) {
            EXPECT_EQ(position, lastPosition + 1) << "a retrace passed two rows";
            EXPECT_TRUE(row == lastRow + 1 || row == 0) << row;
        }
        if (position != lastPosition) ++rowsSeen;
        lastRow = row;
        lastPosition = position;
    };
    ASSERT_EQ(cardview_test::runWatched(headless(30), &view, 50, calls), 0);
    EXPECT_GT(rowsSeen, 100u);
    EXPECT_GT(frames, 2000u);
}

// Voice 0 plays bytes that name their own addresses, at 1.5 samples a frame
// and half volume (its share of the output is then the byte times 128); the
// scope's points name the addresses the card's voice is at 8 frames apart.
TEST(ViewScope, FollowsTheCardsAddressEngineThroughItsLoop) {
    using namespace pc::gf1;
    const struct {
        const char* what;
        std::uint8_t control;
    } cases[] = {{"forward loop", kLoopBit},
                 {"ping-pong loop", kLoopBit | kBidirectionalBit},
                 {"no loop: stops at the end", 0},
                 {"backwards loop", kLoopBit | kDecreasingBit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gf1test::CardBus bus;
        bus.start();
        std::vector<std::int8_t> bytes(128);
        for (int k = 0; k < 128; ++k) bytes[k] = static_cast<std::int8_t>(k);
        bus.upload(0, bytes);
        bus.selectVoice(0);
        bus.set16(kFrequency, 1536);
        bus.setAddress(kStartHigh, kStartLow, 20);
        bus.setAddress(kEndHigh, kEndLow, 90);
        bus.setAddress(kPositionHigh, kPositionLow, 40);
        bus.set16(kVolume, 0xF00 << 4);
        bus.set8(kRampControl, kHalted);
        bus.set8(kVoiceControl, c.control);
        std::array<std::int16_t, cardview::kScopePoints> scope{};
        cardview::scopeOf(bus.card.voice(0), bus.card.dram().data(), scope);
        gf1test::FrameSink sink;
        for (unsigned i = 0; i < cardview::kScopePoints; ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            EXPECT_EQ(scope[i], static_cast<std::int16_t>((bus.card.voice(0).position >> 9) * 128));
            bus.advanceFrames(cardview::kScopeFramesApart);
            bus.render(sink);
        }
    }
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The same frames, sound and trace whether the view draws at every retrace
// or nobody watches, in music mode and silent.
TEST(CardView, TheShowIsTheSameWatchedOrNot) {
    for (const char* tail : {"", "N"}) {
        SCOPED_TRACE(std::string("tail '") + tail + "'");
        const testing_support::ScratchDir dir("inspect-same");
        std::vector<std::uint64_t> hashes[2];
        for (int watched = 0; watched < 2; ++watched) {
            host::Config config = headless(12);
            config.commandTail = tail;
            config.wavPath = (dir / ("song" + std::to_string(watched) + ".wav")).string();
            config.tracePath = (dir / ("trace" + std::to_string(watched) + ".txt")).string();
            cardview::Viewer view;
            cardview_test::WatchedRun calls;
            calls.onFrame = [&](const pc::Frame& f) {
                if (watched) view.viewAt(f);
                hashes[watched].push_back(testing_support::fnv1a({f.pixels, f.dac}));
            };
            ASSERT_EQ(cardview_test::runWatched(config, watched ? &view : nullptr, 60, calls), 0);
        }
        EXPECT_EQ(hashes[0], hashes[1]);
        EXPECT_GT(hashes[0].size(), 1000u);
        EXPECT_EQ(fileBytes(dir / "song0.wav"), fileBytes(dir / "song1.wav"));
        EXPECT_EQ(fileBytes(dir / "trace0.txt"), fileBytes(dir / "trace1.txt"));
        EXPECT_FALSE(fileBytes(dir / "trace0.txt").empty());
    }
}

// Without a card the lanes give way to one word, and the song does not play.
TEST(CardView, SaysSoWithoutACard) {
    cardview::Viewer view;
    host::Config config = headless(10);
    config.cardPort = std::nullopt;
    std::string card, song;
    cardview_test::WatchedRun calls;
    calls.onFrame = [&](const pc::Frame& f) {
        if (f.retrace != 700) return;
        const Picture& p = view.viewAt(f);
        card = readText(p, 1, cardview::kCardY + cardview::kTextInset, 9);
        song = readText(p, 1, cardview::kSongY + cardview::kTextInset, 16);
    };
    ASSERT_EQ(cardview_test::runWatched(config, &view, 60, calls), 0);
    EXPECT_EQ(card, "CARD NONE");
    EXPECT_EQ(song, "SONG NOT PLAYING");
}

TEST(ViewGolden, TheViewAtTheTitleTheCreditsAndTheLastAct) {
    const struct {
        const char* key;
        double seconds;
    } moments[] = {{"title", 16.0}, {"credits", 25.7}, {"last-act", 45.0}};
    cardview::Viewer view;
    std::vector<testing_support::GoldenEntry> entries;
    std::size_t next = 0;
    const char* pngDir = std::getenv("ODDBALL_VIEW_PNG_DIR");
    cardview_test::WatchedRun calls;
    calls.onFrame = [&](const pc::Frame& f) {
        if (next >= std::size(moments) || f.time < pc::secondsToTime(moments[next].seconds)) return;
        const Picture& p = view.viewAt(f);
        entries.push_back({moments[next].key, testing_support::fnv1a({p.rgba}), "the view's RGBA pixels"});
        if (pngDir) {
            std::vector<std::uint8_t> rgb;
            for (std::size_t i = 0; i < p.rgba.size(); i += 4) rgb.insert(rgb.end(), &p.rgba[i], &p.rgba[i + 3]);
            host::writePngRgb(std::string(pngDir) + "/view-" + moments[next].key + ".png", Picture::kWidth,
                              Picture::kHeight, rgb.data());
        }
        ++next;
    };
    ASSERT_EQ(cardview_test::runWatched(headless(50), &view, 60, calls), 0);
    ASSERT_EQ(entries.size(), std::size(moments));
    testing_support::checkGolden(std::string(ODDBALL_SOURCE_DIR) + "/tests/cardview/view_golden.txt",
                                 "# The view beside the show at three moments, FNV-1a 64 of its RGBA pixels,\n"
                                 "# checked by cardview_test.cpp.\n",
                                 entries, "the view changed; look at it with ODDBALL_VIEW_PNG_DIR=DIR");
}

}  // namespace
