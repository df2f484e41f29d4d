// A stand-in for the sound card in the fuzz targets: it keeps the registers,
// the DRAM and the memory test's read-back as the card does, but produces no
// sound, so that the fuzzer spends its time in the player and not in mixing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/io.h"

namespace fuzzing {

class RegisterCard : public pc::PortDevice {
public:
    explicit RegisterCard(std::uint16_t base) : base_(base), dram_(1u << 20) {}

    bool claims(std::uint16_t port) const override {
        const std::uint16_t offset = static_cast<std::uint16_t>(port - base_);
        return offset < 0x10 || (offset >= 0x100 && offset < 0x108);
    }
    std::uint8_t in8(std::uint16_t port, pc::Time) override {
        switch (port - base_) {
        case 0x105: {
            // Read registers are the write registers plus 80h; volume comes back as its upper byte.
            const std::uint16_t value = reg(static_cast<std::uint8_t>(select_ & 0x7F));
            return static_cast<std::uint8_t>(select_ == 0x89 ? value >> 8 : value);
        }
        case 0x107: return dram_[dramAddress()];
        default: return 0xFF;
        }
    }
    void out8(std::uint16_t port, std::uint8_t value, pc::Time) override {
        switch (port - base_) {
        case 0x102: voice_ = value & 31; break;
        case 0x103: select_ = value; break;
        case 0x104: low_ = value; break;
        case 0x105: reg(select_) = static_cast<std::uint16_t>(isWide(select_) ? (value << 8) | low_ : value); break;
        case 0x107: dram_[dramAddress()] = value; break;
        default: break;
        }
    }

private:
    static bool isWide(std::uint8_t r) { return (r >= 0x01 && r <= 0x05) || r == 0x09 || r == 0x0A || r == 0x0B || r == 0x43; }
    std::uint16_t& reg(std::uint8_t r) { return r >= 0x40 ? globals_[r & 0x3F] : voices_[voice_][r & 0x3F]; }
    std::uint32_t dramAddress() {
        return (static_cast<std::uint32_t>(reg(0x44) & 0x0F) << 16 | reg(0x43)) & ((1u << 20) - 1);
    }

    std::uint16_t base_;
    std::uint8_t voice_ = 0;
    std::uint8_t select_ = 0;
    std::uint8_t low_ = 0;
    std::array<std::array<std::uint16_t, 64>, 32> voices_{};
    std::array<std::uint16_t, 64> globals_{};
    std::vector<std::uint8_t> dram_;
};

}  // namespace fuzzing
