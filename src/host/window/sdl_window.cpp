#include "host/window/sdl_window.h"

#include <dirent.h>
#include <sys/time.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/present/colour.h"
#include "host/present/problems.h"
#include "host/window/real_clock.h"
#include "host/window/screenshot_name.h"
#include "host/window/sdl_keys.h"

namespace host {
namespace {

std::string sdlError(const char* what) { return std::string(what) + " (" + SDL_GetError() + ")"; }

// Mesa's software rasterisers draw every pixel on the CPU through a texture;
// SDL's own software renderer writing straight to the window costs a fraction
// of that, so it is preferred there.
bool drawsOnCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (std::strstr(text, soft)) return true;
    return false;
}

// Without a DRM device there is no GPU, and OpenGL would only be a software
// rasteriser: not even loaded then.
bool hasGpu() {
    DIR* dir = opendir("/dev/dri");
    if (!dir) return false;
    bool found = false;
    while (const dirent* e = readdir(dir))
        found = found || std::strncmp(e->d_name, "renderD", 7) == 0 || std::strncmp(e->d_name, "card", 4) == 0;
    closedir(dir);
    return found;
}

double refreshPeriod(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24)
        return 1.0 / mode.refresh_rate;
    return 1.0 / 60;
}

}  // namespace

SdlWindow::~SdlWindow() {
    if (presentLog_) std::fclose(presentLog_);
    if (viewTexture_) SDL_DestroyTexture(viewTexture_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool SdlWindow::open(std::string& error) {
    // The largest window that fits the desktop with room for its frame; a
    // larger --scale is lowered to it.
    SDL_Rect usable{0, 0, 1280, 960};
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    const int fits = largestScale(usable.w, usable.h * 9 / 10, options_.fit.aspect);
    int scale = options_.scale == 0 ? fits : options_.scale;
    if (known && scale > fits) {
        notice("--scale " + std::to_string(scale) + " does not fit the desktop (" + std::to_string(usable.w) + "x" +
               std::to_string(usable.h) + "); using " + std::to_string(fits));
        scale = fits;
    }
    // With the view the window is wider; a scale whose window does not fit is lowered.
    auto windowAt = [&](int s) {
        return viewShown_ ? windowBeside(s, options_.fit.aspect, options_.view.width, options_.view.height)
                          : pictureAtScale(s, options_.fit.aspect);
    };
    while (viewShown_ && known && scale > 1 && windowAt(scale).w > usable.w) --scale;
    const Rect size = windowAt(scale);
    // Full screen from the start is a window made as large as the display,
    // so that it covers the screen even where no window manager acts on the
    // request (a bare X server), and no small window shows first; its size
    // out of full screen is set afterwards.
    const Uint32 full = options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    SDL_Rect bounds{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h};
    if (full) SDL_GetDisplayBounds(0, &bounds);
    window_ = SDL_CreateWindow("oddball", bounds.x, bounds.y, bounds.w, bounds.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | full);
    if (!window_) {
        error = sdlError("cannot open a window") + "; try --headless";
        return false;
    }
    if (full) {
        SDL_SetWindowSize(window_, size.w, size.h);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (!createRenderer(error)) return false;
    if (hasView()) {
        viewTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                         options_.view.width, options_.view.height);
        if (viewTexture_) SDL_SetTextureScaleMode(viewTexture_, SDL_ScaleModeNearest);
    }
    slots_ = PresentSlots(options_.present, refreshPeriod(window_));
    if (full) SDL_ShowCursor(SDL_DISABLE);
    // A line at a time, so that whoever watches the log sees each present as it happens.
    if (const char* log = std::getenv("ODDBALL_PRESENT_LOG"); log && *log) presentLog_ = std::fopen(log, "w");
    if (presentLog_) std::setvbuf(presentLog_, nullptr, _IOLBF, 0);
    const char* hash = std::getenv("ODDBALL_PRESENT_HASH");
    hashPresents_ = hash && *hash;
    layOut();
    return true;
}

bool SdlWindow::createRenderer(std::string& error) {
    const bool vsync = slots_.mode() == PresentMode::Vsync;
    if (!vsync) SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const Uint32 flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool userChose = chosen && *chosen;
    // The software renderer draws into the window's own pixels, not through
    // a texture of an OpenGL renderer, unless the user says otherwise.
    auto software = [&] {
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        return SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    };
    if (userChose && SDL_strcasecmp(chosen, "software") == 0)
        renderer_ = software();
    else if (userChose || hasGpu())
        renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (!userChose && (!renderer_ || drawsOnCpu(renderer_))) {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = software();
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = sdlError("cannot draw in the window");
        return false;
    }
    return true;
}

void SdlWindow::addFrame(const pc::Frame& frame) {
    if (!viewShown_ || !views_.due(pc::timeToSeconds(frame.time))) return;
    const std::uint8_t* rgba = options_.view.draw(options_.view.context, frame);
    views_.add(frame.retrace, rgba, std::size_t(options_.view.width) * options_.view.height * 4);
}

void SdlWindow::toggleView() {
    if (!hasView()) return;
    viewShown_ = !viewShown_;
    views_.clear();
    shownViewRetrace_ = 0;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (!(flags & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const int width = options_.view.width * std::max(1, h / options_.view.height);
        SDL_SetWindowSize(window_, viewShown_ ? w + width : std::max(1, w - width), h);
    }
    layOut();
}

bool SdlWindow::present(double real, const FrameStore::Shown& s, double heard) {
    if (!slots_.due(real)) return false;
    if (hidden_) {
        slots_.skipped(real);
        return false;
    }
    const ViewStore::View* view = viewShown_ && s.picture ? views_.forRetrace(s.retrace) : nullptr;
    // A view that moved on with the same picture is shown at most ViewStore::kViewHz
    // times a second: every refresh would double what the window costs.
    const bool viewChanged =
        view && view->retrace != shownViewRetrace_ && real - viewPresentedAt_ >= 1.0 / ViewStore::kViewHz;
    if (!s.picture || (s.picture->version == shownVersion_ && !dirty_ && !viewChanged)) {
        slots_.skipped(real);
        return false;
    }
    draw(*s.picture, view);
    std::optional<std::uint64_t> drawn;
    if (presentLog_ && hashPresents_) drawn = hashOfWindow();
    const double began = realSeconds();
    SDL_RenderPresent(renderer_);
    const double ended = realSeconds();
    if (presentLog_ && drawn)
        std::fprintf(presentLog_, "%.6f %.6f %016llx %.6f\n", ended, s.seconds, static_cast<unsigned long long>(*drawn),
                     heard);
    else if (presentLog_)
        std::fprintf(presentLog_, "%.6f %.6f\n", ended, s.seconds);
    slots_.presented(began, ended);
    if (s.picture->version != shownVersion_) onScreen_ = s.picture->frame();
    shownVersion_ = s.picture->version;
    shownViewRetrace_ = view ? view->retrace : 0;
    if (view) viewPresentedAt_ = real;
    dirty_ = false;
    return true;
}

// What the window is about to show, read back from the renderer as RGB rows,
// hashed (64-bit FNV-1a): for the present log, whose readers compare it
// with the show's own frames; 0 when it cannot be read.
std::uint64_t SdlWindow::hashOfWindow() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    if (rgb.empty() || SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0)
        return 0;
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::uint8_t byte : rgb) hash = (hash ^ byte) * 0x100000001b3u;
    return hash;
}

// Where the picture goes and how the texture is made for this window size,
// so that each present is one pass of the renderer. A software renderer
// draws on the CPU anyway, so there the CPU scales once, straight to the
// final size, and the renderer only copies; otherwise the renderer's stretch
// does what the plan leaves to it.
void SdlWindow::layOut() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (viewShown_) {
        const SideBySide beside = placeBeside(w, h, options_.view.width, options_.view.height, options_.fit);
        place_ = beside.picture;
        viewPlace_ = beside.view;
    } else {
        place_ = placePicture(w, h, options_.fit);
        viewPlace_ = {};
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    plan_ = planStretch(place_, options_.fit.filter, !(info.flags & SDL_RENDERER_SOFTWARE));
    const int tw = plan_.cpuW, th = plan_.cpuH;
    if (!texture_ || !scaler_ || scaler_->width() != tw || scaler_->height() != th) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, tw, th);
        scaler_.emplace(4, tw, th, plan_.cpuFilter);
    }
    textureVersion_ = 0;
    const bool linear = plan_.stretch == StretchPlan::Stretch::Linear;
    if (texture_) SDL_SetTextureScaleMode(texture_, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    dirty_ = true;
}

void SdlWindow::draw(const FrameStore::Picture& picture, const ViewStore::View* view) {
    // Black around the picture (and the view): the part of the window each
    // lies in, less what it covers.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const bool below = viewShown_ && viewPlace_.y >= place_.y + place_.h;
    const Rect pictureArea = !viewShown_ ? Rect{0, 0, w, h}
                             : below     ? Rect{0, 0, w, viewPlace_.y}
                                         : Rect{0, 0, viewPlace_.x, h};
    fillAround(pictureArea, place_);
    if (viewShown_)
        fillAround(below ? Rect{0, viewPlace_.y, w, h - viewPlace_.y} : Rect{viewPlace_.x, 0, w - viewPlace_.x, h},
                   viewPlace_);
    if (view && viewTexture_ &&
        SDL_UpdateTexture(viewTexture_, nullptr, view->rgba.data(), options_.view.width * 4) == 0) {
        const SDL_Rect at{viewPlace_.x, viewPlace_.y, viewPlace_.w, viewPlace_.h};
        SDL_RenderCopy(renderer_, viewTexture_, nullptr, &at);
    }
    const SDL_Rect dst{place_.x, place_.y, place_.w, place_.h};
    // The texture still holds this picture when only the view changed.
    if (texture_ && picture.version == textureVersion_) {
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (!texture_ || SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    textureVersion_ = picture.version;
    frameToXrgb(picture.frame(), xrgb_.data());
    const auto* rgb = reinterpret_cast<const std::uint8_t*>(xrgb_.data());
    const int rowBytes = scaler_->width() * 4;
    if (scaler_->width() == pc::Frame::kWidth && scaler_->height() == pc::Frame::kHeight) {
        for (int y = 0; y < pc::Frame::kHeight; ++y)
            std::memcpy(static_cast<std::uint8_t*>(pixels) + y * pitch, rgb + y * rowBytes, rowBytes);
    } else if (pitch == rowBytes) {
        scaler_->scale(rgb, static_cast<std::uint8_t*>(pixels));
    } else {
        scaled_.resize(static_cast<std::size_t>(rowBytes) * scaler_->height());
        scaler_->scale(rgb, scaled_.data());
        for (int y = 0; y < scaler_->height(); ++y)
            std::memcpy(static_cast<std::uint8_t*>(pixels) + y * pitch, scaled_.data() + y * rowBytes, rowBytes);
    }
    SDL_UnlockTexture(texture_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
}

void SdlWindow::fillAround(const Rect& area, const Rect& inner) {
    const int right = inner.x + inner.w, bottom = inner.y + inner.h;
    const SDL_Rect borders[4] = {{area.x, area.y, area.w, inner.y - area.y},
                                 {area.x, bottom, area.w, area.y + area.h - bottom},
                                 {area.x, inner.y, inner.x - area.x, inner.h},
                                 {right, inner.y, area.x + area.w - right, inner.h}};
    for (const SDL_Rect& r : borders)
        if (r.w > 0 && r.h > 0) SDL_RenderFillRect(renderer_, &r);
}

bool SdlWindow::handleEvent(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: layOut(); break;
        case SDL_WINDOWEVENT_EXPOSED: dirty_ = true; break;
        // Nothing to show in a minimised window, and a present there may wait
        // for a blank that never comes.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: hidden_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            hidden_ = false;
            dirty_ = true;
            break;
        default: break;
        }
        return true;
    }
    if (e.type != SDL_KEYDOWN) return false;
    switch (keyAction(keyPressOf(e.key))) {
    case KeyAction::Fullscreen: toggleFullscreen(); return true;
    case KeyAction::Screenshot: screenshot(); return true;
    case KeyAction::ToggleView: toggleView(); return true;
    default: return false;
    }
}

void SdlWindow::toggleFullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    layOut();
}

void SdlWindow::screenshot() {
    if (!onScreen_) {
        notice("no picture on screen yet; no screenshot saved");
        return;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const std::string path = options_.outDir + "/" +
                             screenshotFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                                local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    std::vector<std::uint8_t> rgb(pc::Frame::kWidth * pc::Frame::kHeight * 3);
    frameToRgb(*onScreen_, rgb.data());
    errno = 0;
    bool ok = false;
    if (!options_.writePng) {
        errno = ENOSYS;
    } else if (options_.rawScreenshots) {
        ok = options_.writePng(path, pc::Frame::kWidth, pc::Frame::kHeight, rgb.data());
    } else {
        // At least the picture's size at 4:3 (or square) when the window is smaller.
        const Rect one = pictureAtScale(1, options_.fit.aspect);
        const Rect size = place_.w >= one.w ? place_ : one;
        std::vector<std::uint8_t> big(static_cast<std::size_t>(size.w) * size.h * 3);
        scalePicture(rgb.data(), 3, size.w, size.h, options_.fit.filter, big.data());
        ok = options_.writePng(path, size.w, size.h, big.data());
    }
    const int error = errno;
    notice(ok ? "saved the screenshot " + path : "cannot write the screenshot " + path + because(error));
}

}  // namespace host
