// Any environment block given to the card's search: the scan for ULTRASND
// stays in bounds and ends, and the first port the player tries is the one
// the setting names, read here by a second, plain reading of the rule (the
// first ULTRASND whose "=" comes before a zero and whose value, up to a blank,
// comma, full stop, tab or zero, is one or more hex digits), or the first of
// the probed ports when no setting reads.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "fuzz/fuzz.h"
#include "music/player.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

struct QuietHost : pc::Host {};

// Notes the first card port written: the probe starts with a register select at P + 103h.
struct FirstPort : pc::PortDevice {
    std::optional<std::uint16_t> first;
    bool claims(std::uint16_t) const override { return true; }
    std::uint8_t in8(std::uint16_t, pc::Time) override { return 0xFF; }
    void out8(std::uint16_t port, std::uint8_t, pc::Time) override {
        if (!first) first = port;
    }
};

constexpr std::uint16_t kBlockSegment = 0x2000;
constexpr std::size_t kWindow = 0x10000;  // the scan looks at one 64 KiB window

std::optional<std::uint16_t> settingOf(const std::uint8_t* b, std::size_t n) {
    auto at = [&](std::size_t i) -> std::uint8_t { return i < n ? b[i] : 0; };
    auto hex = [](std::uint8_t c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    auto ends = [](std::uint8_t c) { return c == ' ' || c == ',' || c == '.' || c == '\t' || c == 0; };
    for (std::size_t i = 0; i < kWindow && !(at(i) == 0 && at(i + 1) == 0); ++i) {
        if (i + 8 > n || !std::equal(b + i, b + i + 8, "ULTRASND")) continue;
        std::size_t j = i + 8;
        while (j < kWindow && at(j) != '=' && at(j) != 0) ++j;
        if (at(j) != '=') continue;
        std::uint16_t value = 0;
        std::size_t k = j + 1;
        for (; k < kWindow && !ends(at(k)) && hex(at(k)) >= 0; ++k)
            value = static_cast<std::uint16_t>(value * 16 + hex(at(k)));
        if (k > j + 1 && ends(at(k))) return value;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietHost host;
    pc::Machine m(host);
    FirstPort ports;
    m.attach(ports);
    pc::dos::loadProgram(m, "", {});
    const std::size_t n = std::min(size, kWindow);
    std::copy_n(data, n, m.at(kBlockSegment, 0));
    m.writeWord(pc::FarPtr{pc::dos::kEnvironmentWord, pc::dos::kPspSegment}.linear(), kBlockSegment);

    music::Player player(m);
    if (music::startCard(player, 0)) std::abort();  // nothing answers on any port
    const std::uint16_t expected = settingOf(data, n).value_or(0x210);
    const auto select = static_cast<std::uint16_t>(expected + 0x103);
    const bool machinePort = pc::Vga::claims(select) || pc::Pit::claims(select) || pc::Pic::claims(select);
    if (!machinePort && ports.first != select) std::abort();
    return 0;
}
