// A tiny I/O bus for driving the card as a program does: devices claim ports,
// unclaimed ports read FFh, and the card operations (select voice, set and
// read registers, poke and peek card memory) go through the ports at the
// bus's current virtual time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pc/gf1.h"
#include "pc/gf1_regs.h"
#include "pc/io.h"
#include "pc/time.h"

namespace gf1test {

// Collects every frame the card hands over.
struct FrameSink : pc::AudioSink {
    std::vector<std::int16_t> samples;
    pc::AudioRate rate;
    void audioFrames(std::span<const std::int16_t> interleaved, pc::AudioRate r) override {
        samples.insert(samples.end(), interleaved.begin(), interleaved.end());
        rate = r;
    }
    std::size_t frames() const { return samples.size() / 2; }
    std::int16_t left(std::size_t frame) const { return samples[2 * frame]; }
    std::int16_t right(std::size_t frame) const { return samples[2 * frame + 1]; }
};

class CardBus {
public:
    explicit CardBus(std::uint16_t cardBase = pc::Gf1::kDefaultBase) : card(cardBase), base(cardBase) {}

    pc::Gf1 card;
    std::uint16_t base;  // where the card operations are addressed
    pc::Time now = 0;

    // The bus: the card answers the ports it claims, nothing else does.
    std::uint8_t in8(std::uint16_t port) { return card.claims(port) ? card.in8(port, now) : 0xFF; }
    void out8(std::uint16_t port, std::uint8_t value) {
        if (card.claims(port)) card.out8(port, value, now);
    }
    std::uint16_t in16(std::uint16_t port) { return card.claims(port) ? card.in16(port, now) : 0xFFFF; }
    void out16(std::uint16_t port, std::uint16_t value) {
        if (card.claims(port)) card.out16(port, value, now);
    }

    // Card operations.
    void selectVoice(std::uint8_t v) { out8(port(pc::gf1::kVoiceSelectPort), v); }
    void set8(std::uint8_t reg, std::uint8_t value) {
        out8(port(pc::gf1::kRegisterSelectPort), reg);
        out8(port(pc::gf1::kDataHighPort), value);
    }
    void set16(std::uint8_t reg, std::uint16_t value) {
        out8(port(pc::gf1::kRegisterSelectPort), reg);
        out16(port(pc::gf1::kDataLowPort), value);
    }
    std::uint8_t read8(std::uint8_t reg) {
        out8(port(pc::gf1::kRegisterSelectPort), reg);
        return in8(port(pc::gf1::kDataHighPort));
    }
    std::uint16_t read16(std::uint8_t reg) {
        out8(port(pc::gf1::kRegisterSelectPort), reg);
        return in16(port(pc::gf1::kDataLowPort));
    }
    void poke(std::uint32_t address, std::uint8_t value) {
        setDramAddress(address);
        out8(port(pc::gf1::kDramDataPort), value);
    }
    std::uint8_t peek(std::uint32_t address) {
        setDramAddress(address);
        return in8(port(pc::gf1::kDramDataPort));
    }
    // A byte address with zero fraction into a (high, low) register pair.
    void setAddress(std::uint8_t high, std::uint8_t low, std::uint32_t address) {
        set16(high, static_cast<std::uint16_t>(address >> 7));
        set16(low, static_cast<std::uint16_t>((address & 0x7F) << 9));
    }
    void upload(std::uint32_t address, std::span<const std::int8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            poke(address + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(bytes[i]));
    }

    // The program's start-up: reset, globals off, n active voices, clear
    // pending requests, run with DAC and IRQs on, line output on.
    void start(unsigned activeVoices = 20) {
        using namespace pc::gf1;
        set8(kReset, 0);
        set8(kReset, kRun);
        set8(kDmaControl, 0);
        set8(kTimerControl, 0);
        set8(kSamplingControl, 0);
        set8(kActiveVoices, static_cast<std::uint8_t>(0xC0 | (activeVoices - 1)));
        in8(port(kIrqStatusPort));
        read8(readNumber(kDmaControl));
        read8(readNumber(kSamplingControl));
        read8(readNumber(kIrqSource));
        set8(kReset, kRun | kDacEnable | kIrqEnable);
        out8(port(kMixControlPort), 0);
    }

    // A voice parked like the program does: fast ramp rate, ramp and voice stopped, volume 0.
    void park(std::uint8_t v) {
        using namespace pc::gf1;
        selectVoice(v);
        set8(kRampRate, 0x3F);
        set8(kRampControl, kHalted);
        set16(kVolume, 0);
        set8(kVoiceControl, kHalted);
    }

    // Moves time to exactly when the frame `frames` frames ahead is due.
    void advanceFrames(std::uint64_t frames) {
        in8(port(pc::gf1::kMixControlPort));  // side-effect free: lets the card catch up to now first
        now = card.frameTime(frames);
    }
    void advanceSeconds(double seconds) { now += pc::secondsToTime(seconds); }
    void render(pc::AudioSink& sink) { card.renderUntil(now, sink); }
    void setDramAddress(std::uint32_t address) {
        set16(pc::gf1::kDramAddressLow, static_cast<std::uint16_t>(address));
        set8(pc::gf1::kDramAddressHigh, static_cast<std::uint8_t>(address >> 16));
    }

private:
    std::uint16_t port(std::uint16_t offset) const { return static_cast<std::uint16_t>(base + offset); }
};

}  // namespace gf1test
