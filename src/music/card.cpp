/*
 * Carries out the player's card operations as port accesses on its machine. A register is reached
 * in two steps, its number to the select port and then its value through a data port, so the pair
 * must not be split by another register access. Card memory goes the same way: two registers take
 * the address, then one port moves the byte.
 */
#include "music/card.h"

#include "music/player.h"
#include "pc/machine.h"
#include "pc/pit.h"

namespace music {

std::uint16_t cardPort(const Player& p, std::uint16_t offset) { return static_cast<std::uint16_t>(p.port + offset); }

void selectVoice(Player& p, std::uint8_t voice) { p.machine.out8(cardPort(p, CardPort::kVoiceSelect), voice); }

void setRegister8(Player& p, std::uint8_t reg, std::uint8_t value) {
    p.machine.out8(cardPort(p, CardPort::kRegisterSelect), reg);
    p.machine.out8(cardPort(p, CardPort::kData8), value);
}

void setRegister16(Player& p, std::uint8_t reg, std::uint16_t value) {
    p.machine.out8(cardPort(p, CardPort::kRegisterSelect), reg);
    p.machine.out16(cardPort(p, CardPort::kData16), value);
}

std::uint8_t readRegister8(Player& p, std::uint8_t reg) {
    p.machine.out8(cardPort(p, CardPort::kRegisterSelect), reg);
    return p.machine.in8(cardPort(p, CardPort::kData8));
}

namespace {

// The same accesses as setRegister16, setRegister8 and a DRAM write, with the
// ports worked out by the caller: the upload does this for every byte.
struct PokePorts {
    std::uint16_t select, data16, data8, dram;
    explicit PokePorts(const Player& p)
        : select(cardPort(p, CardPort::kRegisterSelect)),
          data16(cardPort(p, CardPort::kData16)),
          data8(cardPort(p, CardPort::kData8)),
          dram(cardPort(p, CardPort::kDram)) {}
};

// Sets the whole address for each byte: low 16 bits first, then bits 16 to 23, and the data last
// because it lands at the address then set. For 12345h the registers get 2345h and 01h.
inline void poke(pc::Machine& m, const PokePorts& ports, std::uint32_t address, std::uint8_t value) {
    m.out8(ports.select, CardRegister::kDramAddressLow);
    m.out16(ports.data16, static_cast<std::uint16_t>(address));
    m.out8(ports.select, CardRegister::kDramAddressHigh);
    m.out8(ports.data8, static_cast<std::uint8_t>(address >> 16));
    m.out8(ports.dram, value);
}

}  // namespace

void pokeCard(Player& p, std::uint32_t address, std::uint8_t value) { poke(p.machine, PokePorts(p), address, value); }

void pokeCardBytes(Player& p, std::uint32_t address, std::uint32_t source, std::uint32_t bytes, std::uint8_t flip) {
    pc::Machine& m = p.machine;
    // Built once, since the base port stays the same throughout the upload.
    const PokePorts ports(p);
    for (std::uint32_t b = 0; b < bytes; ++b)
        poke(m, ports, address + b, static_cast<std::uint8_t>(*m.at(source + b) ^ flip));
}

std::uint8_t peekCard(Player& p, std::uint32_t address) {
    setRegister16(p, CardRegister::kDramAddressLow, static_cast<std::uint16_t>(address));
    setRegister8(p, CardRegister::kDramAddressHigh, static_cast<std::uint8_t>(address >> 16));
    return p.machine.in8(cardPort(p, CardPort::kDram));
}

void cardDelay(Player& p) {
    // The values read are dropped; only the time the eight port reads take matters.
    for (int i = 0; i < 8; ++i) p.machine.in8(cardPort(p, CardPort::kMixControl));
}

// The high register takes the address from bit 7 up, the low one the bottom 7 bits above 9
// fraction bits left zero. For 12345h they get 0246h and 8A00h.
void setCardAddress(Player& p, std::uint8_t high, std::uint8_t low, std::uint32_t address) {
    setRegister16(p, high, static_cast<std::uint16_t>(address >> 7));
    setRegister16(p, low, static_cast<std::uint16_t>((address & 0x7F) << 9));
}

void programTimer(Player& p, std::uint16_t divisor) {
    // The control word comes first, as it makes the timer expect a low and then a high byte. A
    // divisor of 0 counts as 65536.
    p.machine.out8(pc::Pit::kControl, pc::Pit::kChannel0SquareWave);
    p.machine.out8(pc::Pit::kChannel0, static_cast<std::uint8_t>(divisor & 0xFF));
    p.machine.out8(pc::Pit::kChannel0, static_cast<std::uint8_t>(divisor >> 8));
}

}  // namespace music
