// The one interface between the emulated PC and the real machine it runs on.
//
// The machine hands the host a frame at every vertical retrace, the sound
// card's output as it is rendered and the show's trace lines, and tells it how
// far virtual time has come. The host decides how virtual time meets real time
// (the window keeps it in step with the audio device, the headless host runs
// as fast as it can); the machine never sleeps or reads a clock itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/io.h"
#include "pc/time.h"

namespace pc {

// What the display shows during one frame: the visible 64,000 bytes of the
// video window and the colour table, captured at the start of a retrace.
struct Frame {
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static constexpr std::size_t kPixelBytes = std::size_t{kWidth} * kHeight;  // one palette index each
    static constexpr std::size_t kDacBytes = 256 * 3;
    static constexpr std::uint8_t kPictureMode = 0x13;  // the one mode that shows the pixels

    std::span<const std::uint8_t> pixels;  // kPixelBytes palette indices, top row first
    std::span<const std::uint8_t> dac;  // 256 x (red, green, blue), 6-bit components
    std::uint8_t videoMode = 0;  // kPictureMode for the picture; anything else shows black
    std::uint64_t retrace = 0;  // k of the k-th retrace since power-on
    Time time = 0;  // when the retrace began

    bool showsPicture() const { return videoMode == kPictureMode; }
};

// The host's answer when virtual time has come to a moment: what the user did
// since the last answer. The machine applies it; the host never touches the
// machine.
struct HostAnswer {
    unsigned keysPressed = 0;  // key presses, each entering the BIOS buffer at this moment
    bool powerOff = false;  // switch the machine off (the window was closed, a stop was asked)
};

class Host {
public:
    virtual ~Host() = default;
    // At the start of every vertical retrace.
    virtual void presentFrame(const Frame&) {}
    // Finished audio frames of the sound card, interleaved left/right, at the
    // rate the card states.
    virtual void playAudio(std::span<const std::int16_t>, AudioRate) {}
    // Virtual time has reached `now` (called at least at every retrace). The host may
    // block here to pace the show, and answers with the keys pressed since the last
    // call and whether to switch the machine off.
    virtual HostAnswer timePassed(Time /*now*/) { return {}; }
    // Real time passes while virtual time stands still (an output keeps the
    // show waiting, called every few milliseconds): the host stays responsive
    // (a window handles its events) and answers false once it is asked to end
    // (the window was closed).
    virtual bool waiting() { return true; }
    // One line of the show's event trace, without the time stamp.
    virtual bool tracing() const { return false; }
    virtual void traceEvent(Time, std::string_view) {}
};

}  // namespace pc
