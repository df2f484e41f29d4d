/*
 * Gives the show one position to wait on, taken from the music player's row counter or from a
 * timer handler that counts by itself. Installing saves the old vector and speeds up the timer;
 * each fallbackTick then counts down and now and then advances the position; removing puts vector
 * and rate back.
 */
#include "pacing/sync.h"

namespace pacing {
namespace {

// The handler writes the position at interrupt level; read it afresh every
// time, as one 16-bit access.
std::uint16_t load(const std::uint16_t& word) { return *static_cast<const volatile std::uint16_t*>(&word); }

// With sound on but no player counter set, the fallback position is used too.
const std::uint16_t& positionWord(const SyncClock& clock) {
    if (clock.soundOff != kSilent && clock.playerPosition) return *clock.playerPosition;
    return clock.fallback.fallbackPosition;
}

}  // namespace

std::uint16_t readPosition(const SyncClock& clock) { return load(positionWord(clock)); }

void waitPosition(pc::Machine& m, const SyncClock& clock, std::uint16_t target) {
    const std::uint16_t& word = positionWord(clock);  // chosen once, at entry
    while (load(word) < target) m.spin();
}

void installFallbackTimer(pc::Machine& m, SyncClock& clock) {
    // No timer interrupt may arrive between the vector change and the last divisor byte.
    m.disableInterrupts();
    clock.fallback.previousVector = m.vector(pc::Machine::kTimerInterrupt);
    // The handler keeps references, so the machine and the clock must outlive its installation.
    m.defineHandler(kFallbackTickAddress, [&m, &clock] { fallbackTick(m, clock); });
    m.setVector(pc::Machine::kTimerInterrupt, kFallbackTickAddress);
    m.out8(pc::Pit::kControl, pc::Pit::kChannel0SquareWave);
    m.out8(pc::Pit::kChannel0, FallbackTimer::kDivisor & 0xFF);
    m.out8(pc::Pit::kChannel0, FallbackTimer::kDivisor >> 8);
    m.enableInterrupts();
}

void fallbackTick(pc::Machine& m, SyncClock& clock) {
    m.out8(pc::Pic::kCommand, pc::Pic::kEndOfInterrupt);  // first of all; never chains
    FallbackTimer& f = clock.fallback;
    // From 5, the sixth tick reaches -1 and makes the first step; a reload of 48 then gives 49
    // ticks per step.
    f.tickCountdown = static_cast<std::int16_t>(f.tickCountdown - 1);
    if (f.tickCountdown >= 0) return;
    f.tickCountdown = static_cast<std::int16_t>(f.tickReload);
    *static_cast<volatile std::uint16_t*>(&f.fallbackPosition) = static_cast<std::uint16_t>(f.fallbackPosition + 1);
    if (clock.soundOff == kSilent) m.trace("position %u", f.fallbackPosition);
}

void removeFallbackTimer(pc::Machine& m, SyncClock& clock) {
    m.setVector(pc::Machine::kTimerInterrupt, clock.fallback.previousVector);  // one 32-bit store
    m.out8(pc::Pit::kControl, pc::Pit::kChannel0SquareWave);
    m.out8(pc::Pit::kChannel0, 0);  // divisor 0 is 65,536: the standard 18.2 Hz
    m.out8(pc::Pit::kChannel0, 0);
}

}  // namespace pacing
