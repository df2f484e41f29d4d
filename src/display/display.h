// The screen and the colour table as the show sees them, and the three
// primitives every scene uses: upload a palette, fade 32 colours, wait for
// vertical retraces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

namespace display {

// The mode 13h frame buffer: the 64 KiB window at A000:0000, one byte a pixel,
// rows of 320 bytes, top row first. Offsets 0-63,999 are shown; the 1,536
// bytes behind them keep what is written but never show. Offsets are 16-bit
// and wrap, so a position worked out past 65,535 lands in the top rows.
class Screen {
public:
    static constexpr std::size_t kWindowBytes = 65536;
    static constexpr std::size_t kVisibleBytes = 64000;
    static constexpr std::uint16_t kWidth = 320;
    static constexpr std::uint16_t kHeight = 200;

    explicit Screen(pc::Machine& machine) : window_(machine.at(pc::Machine::kVideoWindow)) {}

    std::uint8_t& at(std::uint16_t offset) { return window_[offset]; }
    std::uint8_t at(std::uint16_t offset) const { return window_[offset]; }
    void copy(std::uint16_t offset, const std::uint8_t* source, std::size_t count);
    void fill(std::uint16_t offset, std::uint8_t value, std::size_t count);
    // `copy` with every byte raised by `add` (modulo 256).
    void copyRaised(std::uint16_t offset, const std::uint8_t* source, std::size_t count, std::uint8_t add);
    // Rectangles `width` bytes wide and `height` rows high, the top row at
    // `offset` and each next one 320 bytes further (modulo 65,536): `copy`
    // with every byte raised by `add` of rows `stride` bytes apart in
    // `picture` (0: the same row every time; negative: bottom row first),
    // and `fill`.
    void copyRaisedRows(std::uint16_t offset, const std::uint8_t* picture, std::size_t width, std::ptrdiff_t stride,
                        std::size_t height, std::uint8_t add);
    void fillRows(std::uint16_t offset, std::uint8_t value, std::size_t width, std::size_t height);
    std::uint8_t* window() { return window_; }
    const std::uint8_t* window() const { return window_; }

private:
    std::uint8_t* window_;
};

// The fade's work area, valid during one `fadePalette` call.
struct FadeWork {
    std::uint16_t retracesPerStep = 0;
    std::uint8_t firstEntry = 0;
    std::array<std::uint8_t, 96> shown{};  // 6-bit components to show next
    std::array<std::uint16_t, 96> accumulators{};  // the same in 8.8 fixed point
    std::array<std::int16_t, 96> increments{};  // per step: (target - start) x 8
};

// Everything the display primitives touch.
struct Display {
    explicit Display(pc::Machine& m) : machine(m), screen(m) {}
    pc::Machine& machine;
    Screen screen;
    FadeWork fade;
};

// Sends `count` component bytes to the DAC from entry 0 on, at once.
void setPalette(Display&, const std::uint8_t* source, std::uint16_t count);
// Returns at the start of the `count`-th vertical retrace that begins after the call.
void waitRetrace(Display&, std::uint16_t count);
// Moves DAC entries first..first+31 from their colours now to `target` (96 bytes
// of 6-bit components) in 32 steps, `retracesPerStep` retraces apart, and
// returns after 33 x retracesPerStep retraces. No other entry changes.
void fadePalette(Display&, std::uint8_t firstEntry, std::uint16_t retracesPerStep, const std::uint8_t* target);

}  // namespace display
