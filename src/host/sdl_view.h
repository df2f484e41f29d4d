// The window's picture: an SDL window and renderer showing the show's frames
// at 4:3 (or square pixels), enlarged with the chosen filter, presented at
// the display's refresh and only when something changed; full screen on
// Alt+Enter and F11, a screenshot on F12.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/picture_scale.h"
#include "host/present_clock.h"
#include "host/window_options.h"
#include "pc/host.h"

namespace host {

class View {
public:
    explicit View(const WindowOptions& config) : config_(config) {}
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    ~View();

    // Opens the window (SDL's video must be initialised); one line in `error` when it cannot.
    bool open(std::string& error);

    // Keeps the frame of a retrace for showing when its time comes.
    void addFrame(const pc::Frame& frame);
    // Shows the newest frame whose time has come by virtual second `heard`
    // if a present is due at real second `real` and the picture or the window
    // changed. Returns true when it presented.
    bool present(double real, double heard);
    // The real second of the next present slot.
    double nextSlot() const { return slots_.next(); }

    // The view's own keys and window events; false for any other event.
    bool handleEvent(const SDL_Event& e);
    void toggleFullscreen();
    // Saves the picture on screen; one line on stderr names the file, or says
    // why there is none (no picture shown yet, a file that cannot be written).
    void screenshot();

private:
    struct Stored {
        std::array<std::uint8_t, 64000> pixels;
        std::array<std::uint8_t, 768> dac;
        std::uint8_t videoMode = 0;
        double seconds = -1;  // virtual time of its retrace; -1 while empty
        std::uint64_t version = 0;  // the same for frames that look the same
        pc::Frame frame() const;
    };
    static constexpr std::size_t kStored = 8;  // more than the show runs ahead of the sound

    bool createRenderer(std::string& error);
    const Stored* frameFor(double heard) const;
    void layOut();
    void draw(const Stored& s);

    const WindowOptions& config_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Rect place_;  // where the picture goes in the window
    std::optional<PictureScaler> scaler_;  // the picture to the texture's size, on the CPU
    bool dirty_ = true;  // the window needs drawing whatever the picture
    bool hidden_ = false;  // minimised or hidden: nothing is drawn
    std::array<Stored, kStored> stored_{};
    std::size_t newest_ = 0;
    std::uint64_t shownVersion_ = 0;
    const Stored* shown_ = nullptr;
    std::vector<std::uint32_t> xrgb_ = std::vector<std::uint32_t>(kPictureWidth * kPictureHeight);
    std::vector<std::uint8_t> scaled_;  // when the texture's rows are padded
    PresentSlots slots_;
    std::FILE* presentLog_ = nullptr;  // ODDBALL_PRESENT_LOG: the real second of every present, for bench/window.sh
};

}  // namespace host
