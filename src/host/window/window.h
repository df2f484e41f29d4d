// The window module's contract: the whole of what the program and
// liboddball-window.so know of each other.
//
// The window host shows the picture in an SDL2 window at 4:3, plays the
// card's output on the audio device and answers with key presses; the audio
// device is the master clock, and without one the real clock paces the show.
// Everything that touches SDL lives in the module, which the program loads
// only for a window run, so that a headless run never maps SDL. The module
// exports one entry, a C symbol with a C++ ABI (the two are built together):
// it makes a window host from the window's options, and the program runs the
// session around the host it makes.
#pragma once

#include <cstdint>
#include <string>

#include "host/present/placement.h"
#include "host/present/problems.h"
#include "host/window/present_slots.h"
#include "pc/host.h"

namespace host {

// Writes 8-bit RGB, rows top first, under `path`, whole or not at all; false
// with errno set. The program lends the window its PNG writer.
using PngWriter = bool (*)(const std::string& path, int w, int h, const std::uint8_t* rgb);

// The view beside the picture, which the program draws (I shows or hides it).
struct ViewHook {
    int width = 0, height = 0;  // 0: no view
    void* context = nullptr;
    // The view at the retrace `frame` began, width x height x 4 bytes of red,
    // green, blue and alpha, valid until the next call: ask only within
    // presentFrame, while that retrace is the one happening.
    const std::uint8_t* (*draw)(void* context, const pc::Frame& frame) = nullptr;
};

// What the window is asked for: its size, full screen, how the picture is
// placed, enlarged and presented, and where and how F12 saves a screenshot.
struct WindowOptions {
    int scale = 0;  // N x 320x240 (or 320x200) at the start; 0: the largest that fits the desktop
    bool fullscreen = false;
    Fit fit;  // aspect, filter, whole multiples only
    PresentMode present = PresentMode::Vsync;
    bool rawScreenshots = false;  // F12 saves the 320x200 frame as it is
    std::string outDir = ".";  // where F12 saves
    PngWriter writePng = nullptr;  // none: F12 says it cannot save
    ViewHook view;
    bool viewShown = false;  // the view beside the picture from the start (--inspect)
};

// The module's entry, looked up by this name: an open window host, the
// caller's to delete, or null with the reason in `problems`. What goes wrong
// later in the run (the display went away) is added to `problems` too.
inline constexpr const char* kWindowEntryName = "oddball_open_window";
extern "C" pc::Host* oddball_open_window(const WindowOptions* options, Problems* problems);
using WindowEntry = decltype(&oddball_open_window);

}  // namespace host
