// The 8259 interrupt controller, as far as IRQ 0 goes.
//
// Emulated: the request latch of IRQ 0, its in-service bit, the non-specific
// end-of-interrupt command 20h at port 20h, and the mask bit of IRQ 0 at port
// 21h. While IRQ 0 is in service it is not delivered again; a request that
// comes meanwhile waits in the latch (a second one is lost, as on the PC).
// Not emulated: the other seven lines, the second controller, priorities,
// initialisation command words, special modes.
#pragma once

#include <cstdint>

namespace pc {

class Pic {
public:
    static constexpr std::uint16_t kCommand = 0x20;
    static constexpr std::uint16_t kMask = 0x21;
    static constexpr std::uint8_t kEndOfInterrupt = 0x20;

    static bool claims(std::uint16_t port) { return port == kCommand || port == kMask; }
    void out8(std::uint16_t port, std::uint8_t value);
    std::uint8_t in8(std::uint16_t port) const;

    void request() { requested_ = true; }
    bool canDeliver() const { return requested_ && !inService_ && !(mask_ & 1); }
    void deliver() {
        requested_ = false;
        inService_ = true;
    }
    bool inService() const { return inService_; }
    bool requested() const { return requested_; }
    std::uint64_t endOfInterrupts() const { return eois_; }

private:
    bool requested_ = false;
    bool inService_ = false;
    std::uint8_t mask_ = 0;
    std::uint64_t eois_ = 0;
};

}  // namespace pc
