// A stand-in for the sound card in the fuzz targets: it keeps the registers,
// the DRAM and the memory test's read-back as the card does, but produces no
// sound, so that the fuzzer spends its time in the player and not in mixing.
// It is built without the fuzzer's coverage, like the rest of the emulated PC.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/io.h"

namespace fuzzing {

class RegisterCard : public pc::PortDevice {
public:
    explicit RegisterCard(std::uint16_t base) : base_(base), dram_(1u << 20) {}

    bool claims(std::uint16_t port) const override;
    std::uint8_t in8(std::uint16_t port, pc::Time) override;
    void out8(std::uint16_t port, std::uint8_t value, pc::Time) override;

private:
    std::uint16_t& reg(std::uint8_t r);
    std::uint32_t dramAddress();

    std::uint16_t base_;
    std::uint8_t voice_ = 0;
    std::uint8_t select_ = 0;
    std::uint8_t low_ = 0;
    std::array<std::array<std::uint16_t, 64>, 32> voices_{};
    std::array<std::uint16_t, 64> globals_{};
    std::vector<std::uint8_t> dram_;
};

}  // namespace fuzzing
