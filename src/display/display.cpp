/*
 * Writes pixels into the 64 KiB frame buffer and colours into the VGA's DAC through its ports. The
 * block writers share one rule: a 16-bit offset wraps at the end of the window, so a run that
 * crosses it goes on at byte 0. The rectangle writers test each row and take the slower splitting
 * path just for a row that crosses. A fade keeps its state in the `Display`'s work area and is
 * paced by counting retraces, so it blocks its caller until the last colour is out.
 */
#include "display/display.h"

#include <algorithm>

#include "display/bytes.h"

namespace display {
namespace {

// Calls `write(target, done, run)` for the one or two stretches of `count`
// bytes from `offset` on, split only where they cross the end of the window.
template <typename Write>
void forEachRun(std::uint8_t* window, std::uint16_t offset, std::size_t count, Write write) {
    std::size_t done = 0;
    while (done < count) {
        // From offset 65,530 with 10 bytes to go, the first run is 6 bytes and the second 4.
        const std::size_t run = std::min(count - done, Screen::kWindowBytes - offset);
        write(window + offset, done, run);
        done += run;
        // At the end of the window the sum is 65,536, which the cast turns into 0.
        offset = static_cast<std::uint16_t>(offset + run);
    }
}

}  // namespace

void Screen::copy(std::uint16_t offset, const std::uint8_t* source, std::size_t count) {
    forEachRun(window_, offset, count,
               [source](std::uint8_t* to, std::size_t done, std::size_t run) { std::copy_n(source + done, run, to); });
}

void Screen::fill(std::uint16_t offset, std::uint8_t value, std::size_t count) {
    forEachRun(window_, offset, count,
               [value](std::uint8_t* to, std::size_t, std::size_t run) { std::fill_n(to, run, value); });
}

void Screen::copyRaised(std::uint16_t offset, const std::uint8_t* source, std::size_t count, std::uint8_t add) {
    forEachRun(window_, offset, count, [source, add](std::uint8_t* to, std::size_t done, std::size_t run) {
        addBytes(to, source + done, run, add);
    });
}

void Screen::copyRaisedRows(std::uint16_t offset, const std::uint8_t* picture, std::size_t width, std::ptrdiff_t stride,
                            std::size_t height, std::uint8_t add) {
    for (std::size_t row = 0; row < height; ++row) {
        const auto line = static_cast<std::uint16_t>(offset + kWidth * row);
        const std::uint8_t* source = picture + stride * static_cast<std::ptrdiff_t>(row);
        // The sum is worked out in `std::size_t`, so it can pass 65,535 and show the crossing; in
        // 16 bits it would wrap.
        if (line + width <= kWindowBytes) {
            addBytes(window_ + line, source, width, add);
        } else {
            copyRaised(line, source, width, add);  // the row that crosses the end of the window
        }
    }
}

void Screen::fillRows(std::uint16_t offset, std::uint8_t value, std::size_t width, std::size_t height) {
    for (std::size_t row = 0; row < height; ++row) {
        const auto line = static_cast<std::uint16_t>(offset + kWidth * row);
        if (line + width <= kWindowBytes) {
            fillBytes(window_ + line, value, width);
        } else {
            fill(line, value, width);
        }
    }
}

void setPalette(Display& d, const std::uint8_t* source, std::uint16_t count) {
    d.machine.out8(pc::Vga::kDacWriteIndex, 0);
    for (std::uint16_t i = 0; i < count; ++i) d.machine.out8(pc::Vga::kDacData, source[i]);
}

namespace {

bool inRetrace(pc::Machine& m) { return m.in8(pc::Vga::kInputStatus) & pc::Vga::kRetraceBit; }

}  // namespace

void waitRetrace(Display& d, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        while (inRetrace(d.machine)) d.machine.spin();  // a retrace under way does not count
        while (!inRetrace(d.machine)) d.machine.spin();  // ends as the next one begins
    }
}

void fadePalette(Display& d, std::uint8_t firstEntry, std::uint16_t retracesPerStep, const std::uint8_t* target) {
    FadeWork& w = d.fade;
    w.retracesPerStep = retracesPerStep;
    w.firstEntry = firstEntry;
    d.machine.out8(pc::Vga::kDacReadIndex, firstEntry);
    for (std::size_t i = 0; i < 96; ++i) {
        const std::uint8_t c = d.machine.in8(pc::Vga::kDacData);
        w.shown[i] = c;
        w.accumulators[i] = static_cast<std::uint16_t>(c << 8);
        // Multiplying by 8 is dividing by 32 in 8.8 fixed point (256 / 32), so 32 steps land on
        // the target exactly: from 10 to 20 the accumulator goes from 2,560 by 80 a step to 5,120,
        // which is 20 x 256. Downwards the increment is negative and the 16-bit sum wraps to the
        // right value.
        w.increments[i] = static_cast<std::int16_t>((target[i] - c) * 8);
    }
    for (int step = 0; step < 32; ++step) {
        // The new values are ready before the wait, so only the port writes
        // fall into the start of the retrace.
        for (std::size_t i = 0; i < 96; ++i) {
            w.accumulators[i] = static_cast<std::uint16_t>(w.accumulators[i] + w.increments[i]);
            w.shown[i] = static_cast<std::uint8_t>(w.accumulators[i] >> 8);
        }
        waitRetrace(d, w.retracesPerStep);
        d.machine.out8(pc::Vga::kDacWriteIndex, w.firstEntry);
        for (std::uint8_t c : w.shown) d.machine.out8(pc::Vga::kDacData, c);
    }
    // The steps have waited 32 times; this wait is the 33rd of the fade's length.
    waitRetrace(d, w.retracesPerStep);
    d.machine.out8(pc::Vga::kDacWriteIndex, w.firstEntry);
    for (std::size_t i = 0; i < 96; ++i) d.machine.out8(pc::Vga::kDacData, target[i]);
}

}  // namespace display
