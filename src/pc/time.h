// Virtual time of the emulated PC.
//
// One clock drives every device: a 64-bit count of picoseconds since power-on.
// Periodic sources (the interval timer, the vertical retrace, the sound card's
// output frames) compute the time of their n-th event from n with exact integer
// arithmetic, so nothing drifts however long the machine runs.
#pragma once

#include <cstdint>

namespace pc {

using Time = std::uint64_t;  // picoseconds since power-on

inline constexpr Time kTimeUnitsPerSecond = 1'000'000'000'000ULL;

__extension__ typedef unsigned __int128 Wide;

// Time of the n-th event (n >= 0) of a source whose events are `periodNum /
// periodDen` seconds apart, counted from `origin`. Rounded up, so the event
// never appears before its exact rational time.
constexpr Time periodicEventTime(Time origin, std::uint64_t n, std::uint64_t periodNum, std::uint64_t periodDen) {
    const Wide num = static_cast<Wide>(n) * periodNum * kTimeUnitsPerSecond;
    return origin + static_cast<Time>((num + periodDen - 1) / periodDen);
}

// Number of events n >= 1 of the same source that lie at or before `t`, i.e.
// the index of the last event that has happened (0 when none has).
constexpr std::uint64_t periodicEventsUntil(Time origin, Time t, std::uint64_t periodNum, std::uint64_t periodDen) {
    if (t < origin) return 0;
    const Wide elapsed = static_cast<Wide>(t - origin) * periodDen;
    return static_cast<std::uint64_t>(elapsed / (static_cast<Wide>(periodNum) * kTimeUnitsPerSecond));
}

constexpr Time secondsToTime(double seconds) {
    return seconds <= 0 ? 0 : static_cast<Time>(seconds * static_cast<double>(kTimeUnitsPerSecond) + 0.5);
}

constexpr double timeToSeconds(Time t) { return static_cast<double>(t) / static_cast<double>(kTimeUnitsPerSecond); }

}  // namespace pc
