// The GF1 wavetable synthesizer card (UltraSound-style) behind its ports.
// Each fact below names where it comes from in the project's hardware
// reference (gf1.md, by section) and the test that holds the card to it.
//
// Emulated:
//   - Ports, offsets from the base P (default 240h; names in gf1_regs.h): P+0
//     mix control latch (write only; reads FFh; line output muted while bit 1
//     is set), P+6 IRQ status, P+102h voice select, P+103h register select,
//     P+104h/P+105h data low/high (8-bit registers through P+105h; 16-bit
//     registers as one 16-bit access to P+104h or a byte to P+104h, which is
//     only latched, then a byte to P+105h, which performs the write), P+107h
//     DRAM peek/poke.
//     [gf1.md §2 I/O port map, §3 Register access protocol, §4 Mix control
//     register; tests Gf1Ports.ClaimsItsPortsOnlyAtItsBase,
//     MixControlReadsFloatingBusWithoutSideEffect, SplitWideWriteActsLikeOneSixteenBitWrite,
//     Gf1Voices.SilentWhileDacOffOrLineOutOffButVoicesRun]
//   - Global registers: active voices (0Eh/8Eh, n = 14..32, output rate
//     617,400 / n frames per second), IRQ source (8Fh, reading clears the
//     reported voice's pending bits), DMA control and address, DRAM I/O address
//     (43h, 44h: 20 bits), timer control and counts, sampling rate and control
//     (all stored and read back as far as the card has them, 0 accepted),
//     reset (4Ch: run, DAC enable, master IRQ enable). Globals 41h..4Ch are
//     decoded on bits 6..0, so C1h..CCh are aliases.
//     [gf1.md §1 Clock, voice slots and the output rate, §5 IRQ status register,
//     §6 Global registers; tests Gf1Ports.ActiveVoicesSetTheRate,
//     GlobalRegistersAcceptZeroAndAlias, DramAddressHasTwentyBits,
//     IrqSourceReportsAndClearsPendingVoices, ResetHoldsTheChipAndKeepsVoicesAndMemory]
//   - 1 MiB of DRAM; peek and poke work only while the chip runs (out of reset).
//     [gf1.md §12 DRAM; tests Gf1MemoryTest.PassesOnThePresentCardAndFailsOnAnEmptyPort,
//     Gf1Ports.ResetHoldsTheChipAndKeepsVoicesAndMemory]
//   - 32 voices: voice control, frequency control, 20.9 fixed-point start, end
//     and current address, loops (forward, backward, ping-pong) keeping the
//     overshoot, rollover, a voice without loop stopping on its last position,
//     [gf1.md §7.1 Voice control, §7.2 Frequency control, §7.3 Addresses,
//     §9 Address engine; tests Gf1Ports.VoiceRegistersRoundTrip,
//     Gf1Voices.LoopedToneHasTheFrequencyOfItsFrequencyControl,
//     LoopRepeatsFromItsStartKeepingTheOvershoot, BackwardAndPingPongLoops,
//     VoiceWithoutLoopStopsOnItsLastPositionAndHolds, RolloverPassesTheEndAndRaisesTheIrq]
//     8- and 16-bit signed samples, linear interpolation always on (8 fraction
//     bits), [gf1.md §8 Sample fetch and interpolation; tests
//     Gf1Voices.InterpolatesBetweenNeighboursWithEightFractionBits, SixteenBitSamplesAreWordsInTheirBank]
//     12-bit logarithmic volume with the ramp engine (four rate scales,
//     the slower ones stepping on the frames a 9-bit frame counter selects per
//     voice, 12-bit wrap, stop on the last in-range value), [gf1.md §7.4 Volume
//     registers, §7.6 Volume ramp control, §10 Volume ramp engine, §11.1
//     Logarithmic volume → linear gain; tests Gf1RampScales.StepOnTheirFramesOnly,
//     Gf1Ramps.RampDownStopsOnTheLastValueAboveTheFloor, OneStepAtTheLimits,
//     WritingTheVolumeMovesARunningRamp, Gf1Voices.VolumeLawIsPiecewiseLinearInEachOctave]
//     16 pan positions. [gf1.md §7.5 Pan position, §11.2 Pan → per-side volume;
//     test Gf1Voices.PanAttenuatesEachSideByTheTable]
//     The wavetable and ramp IRQ pending bits are kept and reported through
//     P+6 and 8Fh. [gf1.md §5 IRQ status register; tests
//     Gf1Ports.IrqSourceReportsAndClearsPendingVoices, Gf1Voices.RolloverPassesTheEndAndRaisesTheIrq]
//   - One frame = one pass over the active voices, stopped ones included,
//     summed without clipping and saturated to 16 bits per side.
//     [gf1.md §11.3 One frame of output; test Gf1Voices.FrameSumsActiveVoicesStoppedOrNotAndSaturates]
//
// Not emulated: DMA transfers, the card timers and the AdLib timer ports,
// interrupt lines (no IRQ ever reaches the interrupt controller), recording,
// the MIDI UART, the IRQ/DMA latch, the joystick trim DAC, board mixers, ISA
// wait states and the register read-modify-write race (every access completes
// at once, at its point in virtual time). [gf1.md §13 Timing requirements,
// §15 What our program does with the card]
//
// Notes:
//   - Rendering is lazy: every port access first renders the frames due up to
//     its virtual time, so a change lands on its exact frame; the accesses
//     that change nothing the frames are made from (a register select, the
//     DRAM address) leave that to the next one. Frame m (m >= 1)
//     of the current rate is due at origin + m * n / 617,400 s; writing a new
//     n to 0Eh renders up to that moment and restarts the count there.
//     [gf1.md §1; tests Gf1Timing.WritesLandOnTheirExactFrames,
//     RenderingIsTheSameHoweverOftenItIsAskedFor, NewVoiceCountRestartsTheClockAtItsRate,
//     Gf1Clock.NoDriftOverAnHour]
//   - Frames keep coming while the chip is held in reset, as silence, so the
//     audio stream stays continuous with the video; voices do not move and the
//     9-bit frame counter stays at 0 until the chip runs again.
//     [gf1.md §6; tests Gf1Timing.FramesRunAsSilenceDuringResetAndNothingMoves,
//     ResetRestartsTheFrameCounterOfTheSlowRamps]
//   - Power-up: held in reset, all voices stopped with ramps stopped at volume
//     0, pan 7, 14 active voices, mix control 0Bh (line output off), DRAM 0.
//     [gf1.md §4 Mix control register, §6 Global registers; test Gf1PowerUp.HeldInResetUntilTheProgramStartsIt]
//   - Bits a voice register does not store read back as 1.
//     [gf1.md §3 Register access protocol; test Gf1Ports.VoiceRegistersRoundTrip]
//   - Rendered frames wait in a buffer reserved for 65,536 frames (more than
//     a second at any rate) until `renderUntil` drains it; it grows only if
//     nobody drains it for that long. Nothing is allocated per frame.
//   - The mixing path (gf1_mix.h) is the fastest this CPU runs; every path
//     gives the same bits (test Gf1MixingPaths.EveryPathMatchesTheScalarLoopOnRandomVoices).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/gf1_mix.h"
#include "pc/gf1_regs.h"
#include "pc/io.h"
#include "pc/time.h"
#include "pc/zeroed.h"

namespace pc {

class Gf1 final : public PortDevice, public AudioSource {
public:
    static constexpr std::uint16_t kDefaultBase = gf1::kDefaultBase;
    static constexpr unsigned kVoices = gf1::kVoices;
    static constexpr std::uint32_t kDramBytes = gf1::kDramBytes;
    static constexpr std::uint32_t kClockPerVoiceHz = gf1::kClockPerVoiceHz;
    static constexpr unsigned kMinActiveVoices = gf1::kMinActiveVoices;

    explicit Gf1(std::uint16_t base = kDefaultBase);

    // PortDevice. A 16-bit access to P+104h is the low byte there and the high
    // byte at P+105h, which is exactly the card's own behaviour. The writes
    // are inline (below): uploading the samples, five accesses a byte, is
    // most of the program's start.
    bool claims(std::uint16_t port) const override;
    std::uint8_t in8(std::uint16_t port, Time now) override;
    void out8(std::uint16_t port, std::uint8_t value, Time now) override;
    // The same as the two byte writes, done as one (the program's most frequent access).
    void out16(std::uint16_t port, std::uint16_t value, Time now) override;

    // AudioSource: renders up to `now` and hands every buffered frame to the
    // sink, each stretch with the rate it was rendered at.
    void renderUntil(Time now, AudioSink& sink) override;

    // Read-only views, for tests and tools.
    std::uint16_t base() const { return base_; }
    const Gf1Voice& voice(unsigned v) const { return voices_[v % kVoices]; }
    std::span<const std::uint8_t> dram() const { return {dram_.get(), kDramBytes}; }
    unsigned activeVoices() const { return activeVoices_; }
    // The output rate: the output clock over the active voices.
    AudioRate rate() const { return {kClockPerVoiceHz, activeVoices_}; }
    std::uint64_t framesRendered() const { return framesRendered_; }
    // When the frame `ahead` frames after the last one rendered is due.
    Time frameTime(std::uint64_t ahead) const {
        return periodicEventTime(frames_.origin(), frames_.count() + ahead, activeVoices_, kClockPerVoiceHz);
    }
    bool running() const { return reset_.run; }
    // The mixing path in use (the fastest this CPU runs, unless set).
    const gf1mix::Mixer& mixer() const { return *mixer_; }
    void useMixer(const gf1mix::Mixer& mixer) { mixer_ = &mixer; }

private:
    struct ResetControl {
        bool run = false;  // bit 0: 0 holds the chip in reset
        bool dacEnable = false;  // bit 1: output stage on
        bool irqEnable = false;  // bit 2: master enable for wavetable and ramp IRQs
    };
    struct MixControl {
        std::uint8_t latch = gf1::kMixControlAtPowerUp;
        bool lineOutDisabled() const { return (latch & gf1::kLineOutOff) != 0; }
    };
    struct RateSegment {
        std::size_t endSample;  // index into out_ where the stretch ends
        AudioRate rate;
    };

    static constexpr std::size_t kReservedFrames = 1u << 16;
    static constexpr std::size_t kMaxRateSegments = 8;

    // What a data-port write does with the selected register, worked out as
    // it is selected: the DRAM address, which the upload writes for every
    // byte, directly; any other through writeRegister.
    enum class Selected : std::uint8_t { kNarrow, kWide, kDramLow, kDramHigh };

    // Most accesses come at the time of the one before, already caught up
    // to; time never runs back, and an earlier stamp renders nothing.
    void catchUp(Time now) {
        if (now <= lastAccess_) [[likely]]
            return;
        lastAccess_ = now;
        if (now >= frames_.next()) renderDue(now);
    }
    void renderDue(Time now);
    void renderFrames(std::uint64_t count);
    void selectRegister(std::uint8_t reg);
    void writeSelected(std::uint16_t value, Time now);
    void poke(std::uint8_t value) {
        if (!reset_.run) return;
        const std::uint32_t at = dramAddress();
        dram_[at] = value;
        if (at == 0) dram_[kDramBytes] = value;  // the copy that follows the top byte
    }
    void writeOtherPort(std::uint16_t offset, std::uint8_t value);
    void renderBlock(unsigned frames);

    bool isWideRegister(std::uint8_t reg) const;
    void writeRegister(std::uint8_t reg, std::uint16_t value);
    std::uint16_t readWideRegister(std::uint8_t reg) const;
    std::uint8_t readNarrowRegister(std::uint8_t reg);
    void writeReset(std::uint8_t value);
    void setActiveVoices(std::uint8_t value);
    std::uint8_t irqStatus() const;
    std::uint8_t irqSource();
    Gf1Voice& selectedVoice() { return voices_[voiceSelect_]; }

    std::uint16_t base_;
    ZeroedBytes dram_;  // plus a copy of byte 0 after the end, for k + 1 at the top
    std::array<Gf1Voice, kVoices> voices_{};

    // Register protocol.
    std::uint8_t voiceSelect_ = 0;
    // The selected register (high byte) and what a data-port write does with
    // it (low byte), stored as one word: two bytes stored side by side are
    // written as one word, which the data write's load of one of them would
    // then wait for, at every byte of an upload.
    std::uint16_t selection_ = 0;
    std::uint8_t registerSelect() const { return static_cast<std::uint8_t>(selection_ >> 8); }
    Selected selected() const { return static_cast<Selected>(selection_ & 0xFF); }
    // The byte latched through P+104h, in a word: a byte store may alias any
    // field, which the next access would then load again.
    std::uint16_t dataLow_ = 0;

    // Global registers.
    MixControl mix_;
    ResetControl reset_;
    std::uint8_t dmaControl_ = 0;
    std::uint16_t dmaAddress_ = 0;
    // The 20-bit DRAM address as the two registers hold it, each written
    // whole (a half written into one 32-bit word would stall the next read
    // of the word, at every byte of an upload). The high register is kept in
    // place (bits 16-19) in a word of its own, as a byte store may alias any
    // field.
    std::uint16_t dramAddressLow_ = 0;
    std::uint32_t dramAddressHigh_ = 0;
    std::uint32_t dramAddress() const { return dramAddressHigh_ | dramAddressLow_; }
    std::uint8_t timerControl_ = 0;
    std::uint8_t timerCount1_ = 0;
    std::uint8_t timerCount2_ = 0;
    std::uint8_t samplingRate_ = 0;
    std::uint8_t samplingControl_ = 0;
    std::uint8_t joystickTrim_ = 0;
    unsigned activeVoices_ = kMinActiveVoices;

    // Frame clock.
    Time lastAccess_ = 0;
    PeriodicClock frames_{0, activeVoices_, kClockPerVoiceHz};  // the frames due at the current rate
    std::uint64_t framesRendered_ = 0;  // since power-on, across rate changes
    std::uint16_t frameCounter_ = 0;  // the chip's 9-bit frame counter

    // Output: interleaved left/right frames not yet handed to a sink.
    std::vector<std::int16_t> out_;
    std::array<RateSegment, kMaxRateSegments> segments_{};
    std::size_t segmentCount_ = 0;

    // Synthesis: the path that mixes, and the block it mixes into.
    const gf1mix::Mixer* mixer_ = &gf1mix::bestMixer();
    gf1mix::Block block_;
};

// The upload's accesses (register select, data, DRAM) first, the rest by port.
inline void Gf1::out8(std::uint16_t port, std::uint8_t value, Time now) {
    const auto offset = static_cast<std::uint16_t>(port - base_);
    if (offset == gf1::kRegisterSelectPort) return selectRegister(value);
    if (offset == gf1::kDramDataPort) {
        catchUp(now);
        return poke(value);
    }
    if (offset == gf1::kDataHighPort) {
        const bool narrow = selected() == Selected::kNarrow || selected() == Selected::kDramHigh;
        return writeSelected(narrow ? value : static_cast<std::uint16_t>(value << 8 | dataLow_), now);
    }
    catchUp(now);
    writeOtherPort(offset, value);
}

inline void Gf1::out16(std::uint16_t port, std::uint16_t value, Time now) {
    if (static_cast<std::uint16_t>(port - base_) != gf1::kDataLowPort) return PortDevice::out16(port, value, now);
    dataLow_ = static_cast<std::uint8_t>(value);
    const bool narrow = selected() == Selected::kNarrow || selected() == Selected::kDramHigh;
    writeSelected(narrow ? static_cast<std::uint8_t>(value >> 8) : value, now);
}

inline void Gf1::selectRegister(std::uint8_t reg) {
    const std::uint8_t global = reg & 0x7F;
    const Selected kind = global == gf1::kDramAddressLow    ? Selected::kDramLow
                          : global == gf1::kDramAddressHigh ? Selected::kDramHigh
                          : isWideRegister(reg)             ? Selected::kWide
                                                            : Selected::kNarrow;
    selection_ = static_cast<std::uint16_t>(reg << 8 | static_cast<std::uint8_t>(kind));
}

inline void Gf1::writeSelected(std::uint16_t value, Time now) {
    switch (selected()) {
    case Selected::kDramLow: dramAddressLow_ = value; break;
    case Selected::kDramHigh: dramAddressHigh_ = (value & 0x0Fu) << 16; break;
    default: catchUp(now); writeRegister(registerSelect(), value);
    }
}

}  // namespace pc
