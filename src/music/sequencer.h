// playerTick and what it advances: the tick divider, the ticks of a row, the
// row boundaries that `playerPosition` counts, the pattern records in play
// order, and the passing on of the timer interrupt to the handler it replaced.
#pragma once

#include <cstdint>

#include "music/format.h"
#include "pc/machine.h"

namespace music {

struct Player;  // player.h

inline constexpr std::uint16_t kPlayerTimerDivisor = 23863;  // 1,193,182 / 23,863 = 50.0 Hz
inline constexpr std::uint8_t kFirstRowTicks = 15;  // from startPlayback to the first row
inline constexpr std::uint8_t kRestartSpeed = 6;

struct Sequencer {
    std::uint8_t speed = kRestartSpeed;  // ticks per row
    std::uint8_t ticksLeft = 0;
    std::uint16_t rowsLeft = 0;
    std::uint8_t rowIndex = 0;
    std::uint8_t songIndex = 0;
    pc::FarPtr nextRecord{};
    bool breakPending = false;
    bool jumpPending = false;
    std::uint8_t delayRows = 0;
    std::uint8_t tickDividerCount = 1;  // timer interrupts per tick
    std::uint8_t tickDividerReload = 1;
    std::uint16_t timerDivisor = kPlayerTimerDivisor;
    std::uint16_t chainAccumulator = 0;  // carries when the replaced handler is due
};

// The timer interrupt handler (interrupt 8) while the player owns the timer.
void playerTick(Player&);

// The pattern record at `nextRecord` (the song restarts past its end) and the
// row `rowIndex` of every channel's stream, as playerTick reads them.
void loadRecord(Player&);
void readRow(Player&);
// Speed, pattern break, position jump, tempo and pattern delay: the effects
// that act on the sequence itself.
void runSequenceEffect(Player&, Effect effect, std::uint8_t parameter);

}  // namespace music
