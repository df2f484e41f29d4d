// A fresh machine and display per test, with the scenes' data made from the
// carried assets, and a host that keeps every frame it is shown.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/assets.h"
#include "display/display.h"
#include "display/rle.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "scenes/scenes.h"

namespace scene_test {

// What the display showed at one retrace.
struct Shown {
    std::vector<std::uint8_t> pixels;  // 64,000
    std::array<std::uint8_t, 768> dac;
};

struct FrameKeeper : pc::Host {
    std::vector<Shown> frames;
    void presentFrame(const pc::Frame& f) override {
        Shown s{std::vector<std::uint8_t>(f.pixels.begin(), f.pixels.end()), {}};
        std::copy(f.dac.begin(), f.dac.end(), s.dac.begin());
        frames.push_back(std::move(s));
    }
};

struct SceneFixture {
    FrameKeeper host;
    pc::Machine machine{host};
    display::Display display{machine};
    std::vector<std::uint8_t> pictureA = std::vector<std::uint8_t>(64000), pictureB = std::vector<std::uint8_t>(64000);
    std::array<std::uint8_t, 768> greyPalette{};
    std::array<std::uint8_t, 768> blackPalette{};
    scenes::SceneData data;

    SceneFixture() {
        display::decodeRle(assets::PackedPictureA, pictureA);
        display::decodeRle(assets::PackedPictureB, pictureB);
        for (std::size_t i = 0; i < greyPalette.size() && i < assets::GreyPalette.size(); ++i) {
            greyPalette[i] = static_cast<std::uint8_t>(assets::GreyPalette[i] >> 2);
        }
        data.eyeSheet = assets::EyeSheet.data();
        data.pictureA = pictureA.data();
        data.pictureB = pictureB.data();
        data.greyPalette = greyPalette.data();
        data.blackPalette = blackPalette.data();
    }

    std::array<std::uint8_t, 768> dac() { return machine.vga().dac(); }
    void upload(const std::array<std::uint8_t, 768>& palette, std::uint16_t bytes = 768) {
        display::setPalette(display, palette.data(), bytes);
    }
    std::uint8_t* screen() { return display.screen.window(); }
    // Retraces that begin while `scene` runs.
    template <class Scene>
    std::uint64_t retracesDuring(Scene scene) {
        const std::uint64_t before = machine.retraces();
        scene();
        return machine.retraces() - before;
    }
};

// The colour a pixel shows: its DAC entry's three components.
inline std::array<std::uint8_t, 3> colourOf(const std::array<std::uint8_t, 768>& dac, std::uint8_t index) {
    return {dac[3 * index], dac[3 * index + 1], dac[3 * index + 2]};
}

}  // namespace scene_test
