// The clock that paces the whole show: `SyncPosition`, the flag that says
// where it comes from, and the fallback timer that makes it in silent mode.
//
// In music mode `SyncPosition` is the player's row counter; in silent mode the
// interval timer is set to about 180 interrupts a second and every 49th (every
// 26th after the timeline) advances `fallbackPosition`. Both are written by an
// interrupt handler with one 16-bit store and read here with one 16-bit read.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pacing {

inline constexpr std::uint8_t kSilent = 0xFF;  // the only value of `soundOff` that means silent

struct FallbackTimer {
    static constexpr std::uint16_t kDivisor = 6627;  // 1,193,182 / 6,627 = 180.05 Hz
    static constexpr std::int16_t kFirstCountdown = 5;
    static constexpr std::uint16_t kTimelineReload = 48;
    static constexpr std::uint16_t kAnimationReload = 25;

    std::uint16_t tickReload = kTimelineReload;  // a step takes tickReload + 1 ticks
    std::uint16_t fallbackPosition = 0;
    std::int16_t tickCountdown = kFirstCountdown;  // ticks left, counted down to -1
    pc::FarPtr previousVector{};
};

struct SyncClock {
    std::uint8_t soundOff = 0;
    FallbackTimer fallback;
    const std::uint16_t* playerPosition = nullptr;  // the music player's row counter
};

// Where the show's own timer handler lies in its code segment.
inline constexpr pc::FarPtr kFallbackTickAddress{0x0100, 0x0880};

// The current `SyncPosition`.
std::uint16_t readPosition(const SyncClock&);
// Returns as soon as `SyncPosition` >= target (unsigned), busy-waiting.
void waitPosition(pc::Machine&, const SyncClock&, std::uint16_t target);

void installFallbackTimer(pc::Machine&, SyncClock&);
// The interrupt 8 handler while the fallback timer is installed.
void fallbackTick(pc::Machine&, SyncClock&);
void removeFallbackTimer(pc::Machine&, SyncClock&);

}  // namespace pacing
