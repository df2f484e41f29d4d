// A fresh machine, display and animation state per case, with small
// synthetic pictures in place of the carried art.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation.h"
#include "assets/layout.h"
#include "display/display.h"
#include "pacing/sync.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace anim_test {

// Keeps the show's trace lines.
struct TraceHost : pc::Host {
    std::vector<std::string> lines;
    bool tracing() const override { return true; }
    void traceEvent(pc::Time, std::string_view line) override { lines.emplace_back(line); }
};

// The art the rig draws from, all blank until a case fills it in.
struct Art {
    std::vector<std::uint8_t> frameSet = std::vector<std::uint8_t>(assets::kFrameSetBytes, 0);
    std::vector<std::uint8_t> panels = std::vector<std::uint8_t>(assets::kPanelPicturesBytes, 0);
    std::vector<std::uint8_t> blinkers = std::vector<std::uint8_t>(assets::kBlinkerFramesBytes, 0);
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(assets::kBlockPictureBytes, 0);
    std::vector<std::uint8_t> sprite = std::vector<std::uint8_t>(assets::kSpritePictureBytes, 0);

    animation::ArtData data() const {
        return {frameSet.data(), panels.data(), blinkers.data(), block.data(), sprite.data()};
    }
    // A pixel of a frame as stored: row 0 is the bottom row of the picture.
    std::uint8_t& framePixel(int frame, int storedRow, int column) {
        return frameSet[static_cast<std::size_t>(frame) * animation::kFrameBytes + storedRow * 80 + column];
    }
    void clearFrame(int frame) {
        std::fill_n(frameSet.begin() + static_cast<std::ptrdiff_t>(frame) * 6400, 6400, std::uint8_t{0});
    }
    // Every frame distinct and busy: bodies with some colour-0 pixels, limbs
    // with scattered pixels from column 11 on, overlapping one another.
    void fillFrames() {
        for (int n = 0; n < 31; ++n) {
            for (int i = 0; i < 6400; ++i) {
                const int x = i % 80;
                std::uint8_t v = 0;
                if (n < 7) {
                    v = (i + n) % 5 == 0 ? 0 : static_cast<std::uint8_t>(3 + (i * 7 + n * 13) % 77);
                } else if (x >= 11 && (i + n) % 3 == 0) {
                    v = static_cast<std::uint8_t>(n + 60);
                }
                frameSet[static_cast<std::size_t>(n) * 6400 + i] = v;
            }
        }
    }
};

struct Rig {
    TraceHost host;
    pc::Machine machine{host};
    display::Display display{machine};
    Art art;
    animation::Animation anim;
    pacing::SyncClock clock;

    Rig() { clock.soundOff = pacing::kSilent; }  // SyncPosition is then fallbackPosition, set by hand

    std::uint8_t pixel(int x, int y) const { return display.screen.at(static_cast<std::uint16_t>(y * 320 + x)); }
    void fillScreen(std::uint8_t v) { std::fill_n(display.screen.window(), display::Screen::kWindowBytes, v); }
    void setPosition(std::uint16_t p) { clock.fallback.fallbackPosition = p; }
    std::uint16_t position() const { return clock.fallback.fallbackPosition; }
    std::size_t figuresTraced() const { return host.lines.size(); }
};

// The 81 rows of 80 pixels drawn at a screen position, top row first.
inline std::vector<std::uint8_t> figureRect(const Rig& r, std::uint16_t position) {
    std::vector<std::uint8_t> out;
    for (int k = 0; k < 81; ++k) {
        const auto row = static_cast<std::uint16_t>(position + 3200 + 320 * k);
        for (int x = 0; x < 80; ++x) out.push_back(r.display.screen.at(static_cast<std::uint16_t>(row + x)));
    }
    return out;
}

// What composing `pose` at `position` shows, made on a machine of its own
// with the same art.
inline std::vector<std::uint8_t> composedAlone(const Art& art, std::uint16_t position, const animation::Pose& pose) {
    auto r = std::make_unique<Rig>();
    r->art = art;
    animation::composeFigure(r->display, r->anim.figure, r->art.frameSet.data(), position, pose);
    return figureRect(*r, position);
}

}  // namespace anim_test
