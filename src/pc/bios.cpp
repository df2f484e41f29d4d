/*
 * Stands in for the few BIOS services the show uses, keeping their state in the emulated BIOS data
 * area, where the timer handler also counts the time of day.
 */
#include "pc/bios.h"

#include <algorithm>

namespace pc::bios {

void powerOn(Machine& m) {
    m.defineHandler(kTimerHandler, [&m] { timerHandler(m); });
    m.setVector(Machine::kTimerInterrupt, kTimerHandler);
    *m.at(kVideoModeByte) = 3;
}

std::uint8_t getVideoMode(Machine& m) { return *m.at(kVideoModeByte); }

void setVideoMode(Machine& m, std::uint8_t mode) {
    // Bit 7 is only a request, so it is stripped before the mode is stored.
    const bool keep = mode & 0x80;
    mode &= 0x7F;
    *m.at(kVideoModeByte) = mode;
    if (keep) return;
    if (mode == 0x13) {
        std::fill_n(m.at(Machine::kVideoWindow), 65536, std::uint8_t{0});
    } else if (mode <= 3 || mode == 7) {
        // A text page of blanks, light grey on black.
        const std::uint32_t page = mode == 7 ? 0xB0000 : 0xB8000;
        for (std::uint32_t a = 0; a < 0x8000; a += 2) m.writeWord(page + a, 0x0720);
    }
}

bool keyAvailable(Machine& m) { return m.keysWaiting() > 0; }

void timerHandler(Machine& m) {
    std::uint32_t ticks = m.readDword(kTimeOfDayTicks) + 1;
    // The count wraps as it reaches the limit, so the highest value stored is 0x1800AF.
    if (ticks >= kTicksPerDay) {
        ticks = 0;
        *m.at(kMidnightFlag) = 1;
    }
    m.writeDword(kTimeOfDayTicks, ticks);
    m.out8(Pic::kCommand, Pic::kEndOfInterrupt);
}

std::uint32_t timeOfDayTicks(const Machine& m) { return m.readDword(kTimeOfDayTicks); }

}  // namespace pc::bios
