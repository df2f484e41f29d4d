// The emulated PC: memory, the I/O bus, the interrupt flag and vector table,
// and the one virtual clock that every device follows.
//
// The program runs on one thread and time passes only when it busy-waits:
// `spin()` advances virtual time to the next event (an interval-timer
// interrupt, the start or end of a vertical retrace, a scheduled key press)
// and handles it. IRQ 0 runs the handler in the vector table when interrupts
// are enabled and the interrupt controller has the line free; the handler must
// acknowledge it (or chain to one that does), as on the PC. At every retrace
// start the shown frame goes to the host, with the sound card's output so far.
// Everything else (drawing, port writes, uploads) takes no virtual time.
//
// Emulated: 1 MiB of memory (the 64 KiB video window at A0000h), the ports of
// the VGA, the interval timer, the interrupt controller and of attached
// devices (unclaimed ports read FFh), the BIOS data the show uses (the video
// mode, the keyboard buffer's count, the time-of-day tick), real-mode
// interrupt vectors whose handlers are C++ routines registered at far
// addresses. Not emulated: an x86 processor; the program is native code
// written against these interfaces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/gf1.h"
#include "pc/host.h"
#include "pc/io.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/time.h"
#include "pc/vga.h"
#include "pc/zeroed.h"

namespace pc {

// A real-mode address: segment:offset, stored offset first as in the vector table.
struct FarPtr {
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;
    constexpr std::uint32_t linear() const { return (static_cast<std::uint32_t>(segment) << 4) + offset; }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// Thrown out of `spin()` when the host switches the machine off (the window was
// closed), so the program unwinds from wherever it is waiting.
struct PowerOff {};

class Machine {
public:
    static constexpr std::uint32_t kMemoryBytes = 1u << 20;
    static constexpr std::uint32_t kVideoWindow = 0xA0000;
    static constexpr std::uint8_t kTimerInterrupt = 8;
    static constexpr unsigned kKeyboardBufferKeys = 15;
    static constexpr std::size_t kMaxDevices = 31;
    static constexpr std::size_t kPorts = 1u << 16;

    explicit Machine(Host& host);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Host& host() { return host_; }

    // Memory. Addresses wrap at 1 MiB, as with the address line 20 gate closed.
    std::uint8_t* memory() { return memory_.get(); }
    const std::uint8_t* memory() const { return memory_.get(); }
    std::uint8_t* at(std::uint32_t linear) { return memory_.get() + (linear & (kMemoryBytes - 1)); }
    std::uint8_t* at(std::uint16_t segment, std::uint16_t offset) { return at(FarPtr{offset, segment}.linear()); }
    std::uint16_t readWord(std::uint32_t linear) const;
    void writeWord(std::uint32_t linear, std::uint16_t value);
    std::uint32_t readDword(std::uint32_t linear) const;
    void writeDword(std::uint32_t linear, std::uint32_t value);

    // The I/O bus.
    std::uint8_t in8(std::uint16_t port);
    // Writes to the card go to it inline, the rest through the routes.
    void out8(std::uint16_t port, std::uint8_t value) {
        if (routes_[port].bits == cardRoute_.bits) [[likely]]
            return card_->out8(port, value, now_);
        routeOut8(port, value);
    }
    std::uint16_t in16(std::uint16_t port);
    void out16(std::uint16_t port, std::uint16_t value) {
        if ((routes_[port].bits | PortRoute::kChipBits) == (cardRoute_.bits | PortRoute::kChipBits)) [[likely]] {
            return card_->out16(port, value, now_);  // a word goes to a device first
        }
        routeOut16(port, value);
    }
    // A device claims the same ports for as long as it is attached; at most
    // kMaxDevices of them.
    void attach(PortDevice& device);
    // The card, whose accesses (a megabyte of samples uploaded a byte at a
    // time) the machine calls directly.
    void attach(Gf1& card);
    void attachAudio(AudioSource& source) { audio_.push_back(&source); }

    // The interrupt flag (CLI, STI, PUSHF/CLI ... POPF).
    bool interruptsEnabled() const { return interruptFlag_; }
    void disableInterrupts() { interruptFlag_ = false; }
    void enableInterrupts() { interruptFlag_ = true; }
    bool saveAndDisableInterrupts() {
        const bool was = interruptFlag_;
        interruptFlag_ = false;
        return was;
    }
    void restoreInterrupts(bool enabled) { interruptFlag_ = enabled; }

    // The vector table at 0000:0000. `setVector` is one 32-bit store, so no
    // interrupt can find half of it written.
    FarPtr vector(std::uint8_t number) const;
    void setVector(std::uint8_t number, FarPtr handler);
    // Places native code at a far address, as a program's handler lies in its code.
    void defineHandler(FarPtr address, std::function<void()> code);
    // Calls the code at `address` as an interrupt does: the flag is saved and
    // cleared, and restored on return. An address with no code returns at once.
    void callInterruptHandler(FarPtr address);

    // Time.
    Time now() const { return now_; }
    // Busy-wait once: advance to the next event and handle it.
    void spin();
    std::uint64_t retraces() const { return retraces_; }

    // The keyboard: a key press (scheduled, or in the host's answer at a
    // retrace) enters the BIOS buffer and stays there until read (the show
    // only ever looks), whenever it comes.
    void pressKey();
    void scheduleKeyPress(Time at);
    unsigned keysWaiting() const { return keysWaiting_; }

    // Program termination through DOS.
    void terminate(std::uint8_t code);
    bool terminated() const { return terminated_; }
    std::uint8_t exitCode() const { return exitCode_; }
    // Renders the devices' audio up to now and hands it to the host.
    void flushAudio();

    // The show's event trace: one line, time-stamped by the host.
    bool tracing() const { return host_.tracing(); }
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

    Vga& vga() { return vga_; }
    Pit& pit() { return pit_; }
    const Pit& pit() const { return pit_; }
    Pic& pic() { return pic_; }

private:
    class AudioForwarder : public AudioSink {
    public:
        explicit AudioForwarder(Host& host) : host_(host) {}
        void audioFrames(std::span<const std::int16_t> frames, AudioRate rate) override {
            if (!frames.empty()) host_.playAudio(frames, rate);
        }

    private:
        Host& host_;
    };

    // Who answers a port: one of the machine's own chips, which take a byte
    // access first, and the first attached device that claims it (its number
    // + 1, or 0), which takes a word access first. Looked up at the port's
    // first access and kept, so that an access costs one table read.
    enum Chip : std::uint8_t { kNoChip, kVgaChip, kPitChip, kPicChip };
    struct PortRoute {
        static constexpr std::uint8_t kChipBits = 3;
        static constexpr std::uint8_t kKnown = 0x80;
        std::uint8_t bits = 0;  // the chip in bits 0-1, the device in bits 2-6, bit 7 once looked up
        Chip chip() const { return static_cast<Chip>(bits & 3); }
        unsigned device() const { return (bits >> 2) & 31u; }
        bool known() const { return (bits & 0x80) != 0; }
    };

    void deliverInterrupt();
    void beginRetrace(std::uint64_t k);
    PortRoute route(std::uint16_t port) {
        const PortRoute r = routes_[port];
        return r.known() ? r : lookUp(port);
    }
    PortRoute lookUp(std::uint16_t port);
    void routeOut8(std::uint16_t port, std::uint8_t value);
    void routeOut16(std::uint16_t port, std::uint16_t value);

    Host& host_;
    AudioForwarder forwarder_;
    ZeroedBytes memory_;
    Vga vga_;
    Pit pit_;
    Pic pic_;
    std::vector<PortDevice*> devices_;
    Gf1* card_ = nullptr;
    // The route of a port only the card answers (with no card, one no port has).
    PortRoute cardRoute_{PortRoute::kKnown - 1};
    std::unique_ptr<PortRoute[]> routes_;  // one for each of the 65,536 ports
    std::vector<AudioSource*> audio_;
    std::vector<std::pair<FarPtr, std::function<void()>>> handlers_;
    Time now_ = 0;
    std::uint64_t retraces_ = 0;
    bool interruptFlag_ = true;
    bool poweredOff_ = false;
    unsigned keysWaiting_ = 0;
    std::vector<Time> scheduledKeys_;
    bool terminated_ = false;
    std::uint8_t exitCode_ = 0;
};

}  // namespace pc
