/*
 * Moves virtual time from one event to the next and carries port accesses, interrupts, keys,
 * frames and sound between the program, the chips and the host. spin() picks the earliest pending
 * event, sets the clock to it, latches the timer request and the keys, shows a frame if a retrace
 * began, and delivers the interrupt last. Port accesses go through a table of one byte per port,
 * filled at a port's first access and cleared when a device is attached. A power-off is noted at a
 * retrace and leaves spin() as an exception.
 */
#include "pc/machine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "pc/bios.h"

namespace pc {

Machine::Machine(Host& host)
    : host_(host), forwarder_(host), memory_(kMemoryBytes), routes_(std::make_unique<PortRoute[]>(kPorts)) {
    // Called from the body, when all members are constructed, because it gets the whole machine.
    bios::powerOn(*this);
}

std::uint16_t Machine::readWord(std::uint32_t linear) const {
    const auto* m = memory_.get();
    // Each byte's address wraps by itself: a word at FFFFFh takes its high byte from address 0.
    return static_cast<std::uint16_t>(m[linear & (kMemoryBytes - 1)] | (m[(linear + 1) & (kMemoryBytes - 1)] << 8));
}

void Machine::writeWord(std::uint32_t linear, std::uint16_t value) {
    *at(linear) = static_cast<std::uint8_t>(value);
    *at(linear + 1) = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t Machine::readDword(std::uint32_t linear) const {
    return readWord(linear) | (static_cast<std::uint32_t>(readWord(linear + 2)) << 16);
}

void Machine::writeDword(std::uint32_t linear, std::uint32_t value) {
    writeWord(linear, static_cast<std::uint16_t>(value));
    writeWord(linear + 2, static_cast<std::uint16_t>(value >> 16));
}

void Machine::attach(PortDevice& device) {
    // A route holds the device's number + 1 in five bits, with 0 for none, so 31 is the most it
    // can name.
    if (devices_.size() == kMaxDevices) throw std::length_error("pc::Machine: too many devices attached");
    devices_.push_back(&device);
    std::fill_n(routes_.get(), kPorts, PortRoute{});  // looked up again, with the new device
}

void Machine::attach(Gf1& card) {
    attach(static_cast<PortDevice&>(card));
    card_ = &card;
    // The size already counts the card, so it is the card's number + 1: attached first, the card
    // gets 80h | 1 << 2 = 84h. An unused port's entry is 0 and cannot match, so its first write
    // still goes through the lookup.
    cardRoute_ = PortRoute{static_cast<std::uint8_t>(PortRoute::kKnown | devices_.size() << 2 | kNoChip)};
}

Machine::PortRoute Machine::lookUp(std::uint16_t port) {
    const Chip chip = Vga::claims(port)   ? kVgaChip
                      : Pit::claims(port) ? kPitChip
                      : Pic::claims(port) ? kPicChip
                                          : kNoChip;
    const auto d = std::find_if(devices_.begin(), devices_.end(),
                                [port](const PortDevice* device) { return device->claims(port); });
    const auto device = static_cast<unsigned>(d == devices_.end() ? 0 : d - devices_.begin() + 1);
    routes_[port] = PortRoute{static_cast<std::uint8_t>(PortRoute::kKnown | device << 2 | chip)};
    return routes_[port];
}

std::uint8_t Machine::in8(std::uint16_t port) {
    const PortRoute r = route(port);
    switch (r.chip()) {
    case kVgaChip: return vga_.in8(port, now_);
    case kPitChip: return pit_.in8(port);
    case kPicChip: return pic_.in8(port);
    default: return r.device() ? devices_[r.device() - 1]->in8(port, now_) : 0xFF;  // nothing drives the bus
    }
}

void Machine::routeOut8(std::uint16_t port, std::uint8_t value) {
    const PortRoute r = route(port);
    switch (r.chip()) {
    case kVgaChip: return vga_.out8(port, value);
    case kPitChip: return pit_.out8(port, value, now_);
    case kPicChip: return pic_.out8(port, value);
    default:
        if (r.device()) devices_[r.device() - 1]->out8(port, value, now_);
    }
}

std::uint16_t Machine::in16(std::uint16_t port) {
    if (const PortRoute r = route(port); r.device()) return devices_[r.device() - 1]->in16(port, now_);
    // The low byte is read in its own statement because C++ does not fix the order of the operands
    // of |, and a read can have side effects, such as moving the DAC's read position.
    const std::uint8_t lo = in8(port);
    return static_cast<std::uint16_t>(lo | (in8(static_cast<std::uint16_t>(port + 1)) << 8));
}

void Machine::routeOut16(std::uint16_t port, std::uint16_t value) {
    const PortRoute r = route(port);
    if (r.device()) return devices_[r.device() - 1]->out16(port, value, now_);
    out8(port, static_cast<std::uint8_t>(value));
    out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

FarPtr Machine::vector(std::uint8_t number) const {
    // Vector 8 lies at 20h: the offset in the low word, the segment in the high word at 22h.
    const std::uint32_t v = readDword(number * 4u);
    return FarPtr{static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 16)};
}

void Machine::setVector(std::uint8_t number, FarPtr handler) {
    writeDword(number * 4u, handler.offset | (static_cast<std::uint32_t>(handler.segment) << 16));
}

void Machine::defineHandler(FarPtr address, std::function<void()> code) {
    for (auto& [where, what] : handlers_) {
        // Segment and offset must both match: 0040:0000 and 0000:0400 are the same byte of memory
        // but different handlers.
        if (where == address) {
            what = std::move(code);
            return;
        }
    }
    handlers_.emplace_back(address, std::move(code));
}

void Machine::callInterruptHandler(FarPtr address) {
    const bool flag = saveAndDisableInterrupts();
    for (auto& [where, what] : handlers_) {
        if (where == address) {
            what();
            break;
        }
    }
    restoreInterrupts(flag);  // IRET
}

void Machine::deliverInterrupt() {
    // A request that cannot be delivered stays latched, and later calls try again.
    if (!interruptFlag_ || !pic_.canDeliver()) return;
    // Marked in service before the handler runs, so a spin() inside the handler cannot enter it
    // again until it has sent the end of interrupt.
    pic_.deliver();
    callInterruptHandler(vector(kTimerInterrupt));
}

void Machine::pressKey() {
    if (keysWaiting_ < kKeyboardBufferKeys) ++keysWaiting_;  // a full buffer drops the key
    trace("key");
}

void Machine::scheduleKeyPress(Time at) {
    scheduledKeys_.push_back(at);
    // Latest first, so the earliest key is at the back, where spin() looks and pops.
    std::sort(scheduledKeys_.begin(), scheduledKeys_.end(), std::greater<>());
}

void Machine::beginRetrace(std::uint64_t k) {
    retraces_ = k;
    flushAudio();
    // The pixel span points into the machine's memory itself, so it shows whatever is drawn there
    // later.
    const Frame frame{std::span<const std::uint8_t>(at(kVideoWindow), Frame::kPixelBytes), vga_.dac(),
                      bios::getVideoMode(*this), k, now_};
    host_.presentFrame(frame);
    const HostAnswer answer = host_.timePassed(now_);
    for (unsigned i = 0; i < answer.keysPressed; ++i) pressKey();
    // Only noted here; spin() still delivers a pending interrupt before it throws.
    if (answer.powerOff) poweredOff_ = true;
}

void Machine::flushAudio() {
    for (AudioSource* a : audio_) a->renderUntil(now_, forwarder_);
}

void Machine::spin() {
    // Once the power is off, every further wait throws at once.
    if (poweredOff_) throw PowerOff{};
    deliverInterrupt();  // one that was held back while interrupts were off

    // The next event of each source, computed from the clock.
    const PeriodicClock& retraces = vga_.retraces(now_);
    // Read after the delivery above, whose handler may have reprogrammed the timer. The count is
    // copied because the reference follows the clock as it moves on.
    const std::uint64_t k = retraces.count();
    Time next = retraces.next();
    // Before the first retrace, end() is a time just after power-on that ends nothing, hence the
    // test of k.
    if (k >= 1 && now_ < retraces.end()) next = std::min(next, retraces.end());
    const Time timer = pit_.nextInterrupt();
    // A stopped timer reports 0, which would turn the clock back.
    if (pit_.counting()) next = std::min(next, timer);
    // A key scheduled in the past counts as due now, so this wait handles it without passing time.
    if (!scheduledKeys_.empty()) next = std::min(next, std::max(now_, scheduledKeys_.back()));

    now_ = next;
    if (pit_.counting() && timer == now_) {
        pit_.interruptRaised();
        pic_.request();
    }
    while (!scheduledKeys_.empty() && scheduledKeys_.back() <= now_) {
        scheduledKeys_.pop_back();
        pressKey();
    }
    // The clock never went beyond the next retrace, so at most one has begun.
    if (vga_.retraces(now_).count() > k) beginRetrace(k + 1);  // it began just now
    deliverInterrupt();
    if (poweredOff_) throw PowerOff{};
}

void Machine::terminate(std::uint8_t code) {
    terminated_ = true;
    exitCode_ = code;
    trace("exit %u", code);
    // Hands over the sound produced since the last retrace, which no later one may come to
    // collect.
    flushAudio();
}

void Machine::trace(const char* format, ...) {
    if (!host_.tracing()) return;
    char line[160];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the full length even when it cuts the text: a 200-character line is passed
    // on as its first 159.
    host_.traceEvent(now_, std::string_view(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
}

}  // namespace pc
