// The BIOS services the show calls, and the BIOS's own timer interrupt handler.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc::bios {

// Where the BIOS keeps what the show can observe (the BIOS data area).
inline constexpr std::uint32_t kVideoModeByte = 0x449;
inline constexpr std::uint32_t kTimeOfDayTicks = 0x46C;  // 32-bit count since midnight
inline constexpr std::uint32_t kMidnightFlag = 0x470;
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;
inline constexpr FarPtr kTimerHandler{0xFEA5, 0xF000};

// Puts the BIOS's handlers and data in place, as at power-on: vector 8 at the
// timer handler, text mode 3.
void powerOn(Machine&);

// INT 10h, AH = 0Fh: the current video mode (columns and page are not needed).
std::uint8_t getVideoMode(Machine&);
// INT 10h, AH = 00h. Mode 13h clears the 64 KiB window to colour 0; text mode
// 3 clears its text page to blanks. Bit 7 of the mode keeps the memory.
void setVideoMode(Machine&, std::uint8_t mode);
// INT 16h, AH = 01h: whether a key is waiting. It stays in the buffer.
bool keyAvailable(Machine&);

// The BIOS's IRQ 0 handler: counts the time of day and acknowledges.
void timerHandler(Machine&);
std::uint32_t timeOfDayTicks(const Machine&);

}  // namespace pc::bios
