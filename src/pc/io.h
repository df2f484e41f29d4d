// What a device on the emulated PC's I/O bus looks like to the machine.
//
// `pc::Machine` routes every port access to the device that claims the port;
// unclaimed ports read FFh (a floating bus) and ignore writes. Each access
// carries the current virtual time, so a device that produces output over time
// (the sound card) can first catch up to that moment and then apply the access.
#pragma once

#include <cstdint>
#include <span>

#include "pc/time.h"

namespace pc {

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual bool claims(std::uint16_t port) const = 0;
    virtual std::uint8_t in8(std::uint16_t port, Time now) = 0;
    virtual void out8(std::uint16_t port, std::uint8_t value, Time now) = 0;
    // A 16-bit access by default is two byte accesses, low byte at `port` first.
    virtual std::uint16_t in16(std::uint16_t port, Time now) {
        const std::uint8_t lo = in8(port, now);
        const std::uint8_t hi = in8(static_cast<std::uint16_t>(port + 1), now);
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }
    virtual void out16(std::uint16_t port, std::uint16_t value, Time now) {
        out8(port, static_cast<std::uint8_t>(value & 0xFF), now);
        out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8), now);
    }
};

// A rate of audio frames as a device states it: `clockHz` / `divisor` frames
// a second (the card: its output clock over its active voices), exact where a
// number of hertz would be rounded (19,293.75 Hz at 32 voices).
struct AudioRate {
    std::uint32_t clockHz = 0;
    std::uint32_t divisor = 1;

    double hz() const { return static_cast<double>(clockHz) / divisor; }
    // The nearest whole number of frames a second, halves up (a WAV header's rate).
    std::uint32_t nearestHz() const { return (clockHz + divisor / 2) / divisor; }
    // The same rate, however it is written (30,870 / 1 is 617,400 / 20).
    friend bool operator==(AudioRate a, AudioRate b) {
        return std::uint64_t{a.clockHz} * b.divisor == std::uint64_t{b.clockHz} * a.divisor;
    }
};

// Receives finished stereo audio frames (interleaved left, right).
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void audioFrames(std::span<const std::int16_t> interleaved, AudioRate rate) = 0;
};

// A device with an audio output. The machine asks it to render up to the
// current time at every vertical retrace and when the program ends, and hands
// what it produced to the host.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void renderUntil(Time now, AudioSink& sink) = 0;
};

}  // namespace pc
