/*
 * Select writes at 102h and 103h pick the voice and register that later data at 105h reads or
 * writes. DRAM bytes go through 107h at the address held in registers 43h and 44h.
 */
#include "fuzz/register_card.h"

namespace fuzzing {
namespace {

bool isWide(std::uint8_t r) { return (r >= 0x01 && r <= 0x05) || r == 0x09 || r == 0x0A || r == 0x0B || r == 0x43; }

}  // namespace

// A port below the base wraps to a large offset and is refused.
bool RegisterCard::claims(std::uint16_t port) const {
    const auto offset = static_cast<std::uint16_t>(port - base_);
    return offset < 0x10 || (offset >= 0x100 && offset < 0x108);
}

std::uint8_t RegisterCard::in8(std::uint16_t port, pc::Time) {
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

void RegisterCard::out8(std::uint16_t port, std::uint8_t value, pc::Time) {
    switch (port - base_) {
    case 0x102: voice_ = value & 31; break;
    case 0x103: select_ = value; break;
    case 0x104: low_ = value; break;
    // Wide registers take their low byte from the last 104h write, so it must come first: 34h,
    // then 12h here, stores 1234h.
    case 0x105: reg(select_) = static_cast<std::uint16_t>(isWide(select_) ? (value << 8) | low_ : value); break;
    case 0x107: dram_[dramAddress()] = value; break;
    default: break;
    }
}

// The mask keeps every register number inside the 64-entry tables.
std::uint16_t& RegisterCard::reg(std::uint8_t r) { return r >= 0x40 ? globals_[r & 0x3F] : voices_[voice_][r & 0x3F]; }

std::uint32_t RegisterCard::dramAddress() {
    // With 44h holding 2 and 43h holding 1234h, this gives 21234h.
    return (static_cast<std::uint32_t>(reg(0x44) & 0x0F) << 16 | reg(0x43)) & ((1u << 20) - 1);
}

}  // namespace fuzzing
