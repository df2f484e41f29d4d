// The window's picture: an SDL window and renderer showing the show's frames
// as the presentation core places, scales and times them; full screen on
// Alt+Enter and F11, a screenshot on F12. Only the SDL calls live here.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/present/frame_store.h"
#include "host/present/placement.h"
#include "host/present/scaler.h"
#include "host/present/view_store.h"
#include "host/window/present_slots.h"
#include "host/window/window.h"
#include "pc/host.h"

namespace host {

class SdlWindow {
public:
    explicit SdlWindow(WindowOptions options)
        : options_(std::move(options)), slots_(options_.present), viewShown_(options_.viewShown && hasView()) {}
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow();

    // Opens the window (SDL's video must be initialised); one line in `error` when it cannot.
    bool open(std::string& error);

    // Keeps the view of a retrace's frame while the view is shown, for
    // showing beside the frame when it is heard.
    void addFrame(const pc::Frame& frame);
    // Shows `shown`, the frame heard at virtual second `heard`, if a present
    // is due at real second `real` and the picture or the window changed.
    // Returns true when it presented.
    bool present(double real, const FrameStore::Shown& shown, double heard);
    // The real second of the next present slot; infinity when presents wait for none.
    double nextSlot() const { return slots_.next(); }

    // The window events, and the keys the key rule gives the window (full
    // screen, screenshot); false for any other event.
    bool handleEvent(const SDL_Event& e);
    void toggleFullscreen();
    // Saves the picture on screen; one line on stderr names the file, or says
    // why there is none (no picture shown yet, a file that cannot be written).
    void screenshot();
    // Shows or hides the view beside the picture; a window (not full screen)
    // grows by the view's width or gives it back.
    void toggleView();
    bool viewShown() const { return viewShown_; }
    // Where the picture and the view lie in the window's drawable, for tests.
    const Rect& place() const { return place_; }
    const Rect& viewPlace() const { return viewPlace_; }
    SDL_Window* window() const { return window_; }
    // The display went away: the window and what draws into it are never
    // touched again, not even to close them.
    void forgetWindow() { viewTexture_ = texture_ = nullptr, renderer_ = nullptr, window_ = nullptr; }

private:
    bool hasView() const { return options_.view.draw && options_.view.width > 0 && options_.view.height > 0; }
    bool createRenderer(std::string& error);
    void layOut();
    void draw(const FrameStore::Picture& picture, const ViewStore::View* view);
    // Fills `area` black but for `inner`.
    void fillAround(const Rect& area, const Rect& inner);
    std::uint64_t hashOfWindow();

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Rect place_;  // where the picture goes in the window
    StretchPlan plan_;
    std::optional<PictureScaler> scaler_;  // the picture to the texture's size, on the CPU
    bool dirty_ = true;  // the window needs drawing whatever the picture
    bool hidden_ = false;  // minimised or hidden: nothing is drawn
    std::uint64_t shownVersion_ = 0;  // of the picture on screen; 0 for none
    std::optional<pc::Frame> onScreen_;  // the picture on screen, for a screenshot
    std::vector<std::uint32_t> xrgb_ = std::vector<std::uint32_t>(pc::Frame::kWidth * pc::Frame::kHeight);
    std::vector<std::uint8_t> scaled_;  // when the texture's rows are padded
    PresentSlots slots_;
    bool viewShown_;
    ViewStore views_;  // while the view is shown
    SDL_Texture* viewTexture_ = nullptr;
    Rect viewPlace_;
    std::uint64_t shownViewRetrace_ = 0;  // of the view on screen; 0 for none
    double viewPresentedAt_ = -1e9;  // the real second the view was last presented
    std::uint64_t textureVersion_ = 0;  // of the picture in the texture; 0 for none
    // ODDBALL_PRESENT_LOG: a line for every present with its real second and
    // the virtual second of its picture, for bench/window.sh and the tests;
    // with ODDBALL_PRESENT_HASH also a hash of what the window shows, read
    // back from the renderer (which costs a copy of the window per present),
    // and the virtual second it was asked to show.
    std::FILE* presentLog_ = nullptr;
    bool hashPresents_ = false;
};

}  // namespace host
