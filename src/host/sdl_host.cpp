/*
 * Shows the running program in an SDL window, plays its sound and keeps its virtual time in step
 * with real time. A frame goes into texture_, is enlarged into scaled_ and is then stretched to
 * the window; sound goes through a converting stream into the device's queue. timePassed() handles
 * events and then waits, on that queue once sound has flowed and on the performance counter
 * otherwise. runWindow() puts a Capture around the window and runs the show through it.
 */
#include "host/sdl_host.h"

#ifdef ODDBALL_HAVE_SDL

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/capture.h"
#include "host/png.h"
#include "pc/machine.h"

namespace host {
namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kAspectHeight = 240;          // 4:3: a pixel 1.2 times as tall as wide
constexpr double kAudioLeadSeconds = 0.05;  // how far virtual time may run ahead of what was heard

// These keys do not count as a key press for the show, so the Alt of Alt+Enter does not reach it.
bool isModifier(SDL_Keycode k) {
    switch (k) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK: case SDLK_MODE:
        return true;
    default:
        return false;
    }
}

// Owns its SDL objects, each null or 0 until created, so the destructor also copes with an open()
// that stopped halfway. It keeps a reference to the Config, which must outlive it.
class WindowHost : public pc::Host {
public:
    explicit WindowHost(const Config& config) : config_(config) {}
    ~WindowHost() override {
        if (stream_) SDL_FreeAudioStream(stream_);
        if (audio_) SDL_CloseAudioDevice(audio_);
        // Textures go before the renderer, since destroying a renderer frees its textures too and
        // their pointers would then dangle.
        if (scaled_) SDL_DestroyTexture(scaled_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    // False, with `error` set, when there is no window, renderer or texture. A failure to open the
    // sound is only reported, and the show goes on.
    bool open(std::string& error) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot open a window (") + SDL_GetError() + "); try --headless";
            return false;
        }
        int scale = config_.scale;
        if (scale == 0) {
            SDL_Rect usable{0, 0, 1280, 960};
            SDL_GetDisplayUsableBounds(0, &usable);
            // The largest whole multiple that fits the width and nine tenths of the height, at
            // least 1. A usable area of 1920x1040 gives min(6, 936 / 240 = 3), so a 960x720
            // window.
            scale = std::max(1, std::min(usable.w / kWidth, (usable.h * 9 / 10) / kAspectHeight));
        }
        window_ = SDL_CreateWindow("oddball", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                                   kAspectHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            error = std::string("cannot open a window (") + SDL_GetError() + "); try --headless";
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
            return false;
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
        if (!texture_) {
            error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
            return false;
        }
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        if (config_.fullscreen) toggleFullscreen();
        // The window is black until the first frame comes.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        openAudio();
        // Taken after the audio device is opened, so that the time this took does not count as the
        // show falling behind.
        realOrigin_ = SDL_GetPerformanceCounter();
        return true;
    }

    void presentFrame(pc::Machine&, const pc::Frame& frame) override {
        frameToRgb(frame, rgb_.data());
        // The texture keeps the last frame, so draw() can show it again without a new one.
        SDL_UpdateTexture(texture_, nullptr, rgb_.data(), kWidth * 3);
        draw();
    }

    void playAudio(std::span<const std::int16_t> frames, double rateHz) override {
        if (!audio_) return;
        // A stream converts from one input rate only, so a change of rate needs a new one.
        if (!stream_ || rateHz != streamRate_) {
            if (stream_) SDL_FreeAudioStream(stream_);
            stream_ = SDL_NewAudioStream(AUDIO_S16SYS, 2, static_cast<int>(rateHz + 0.5), obtained_.format,
                                         obtained_.channels, obtained_.freq);
            streamRate_ = rateHz;
            if (!stream_) return;
        }
        SDL_AudioStreamPut(stream_, frames.data(), static_cast<int>(frames.size_bytes()));
        int available = SDL_AudioStreamAvailable(stream_);
        while (available > 0) {
            // Moves the converted sound on in pieces of at most the buffer's 16384 bytes: 40000
            // bytes go as 16384, 16384 and 7232.
            const int n = SDL_AudioStreamGet(stream_, converted_.data(),
                                             std::min<int>(available, static_cast<int>(converted_.size())));
            if (n <= 0) break;
            SDL_QueueAudio(audio_, converted_.data(), static_cast<Uint32>(n));
            available -= n;
        }
        // From here on pace() waits on the device's queue instead of the clock.
        audioFlowing_ = true;
    }

    bool timePassed(pc::Machine& m, pc::Time now) override {
        // Events come first, so that a closed window ends the show without another wait.
        pollEvents(m);
        if (quit_) return false;
        pace(now);
        return !quit_;
    }

private:
    // Sound libraries print their own complaints on stderr while SDL probes for a
    // device; the user gets one line from us instead.
    class QuietStderr {
    public:
        // Redirects descriptor 2 itself, which also silences libraries that do not write through
        // this program's stderr stream. The saved copy is put back by the destructor.
        QuietStderr() : saved_(dup(2)) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (saved_ >= 0 && null >= 0) dup2(null, 2);
            if (null >= 0) ::close(null);
        }
        ~QuietStderr() {
            if (saved_ >= 0) {
                dup2(saved_, 2);
                ::close(saved_);
            }
        }

    private:
        int saved_;
    };

    void openAudio() {
        std::string problem;
        {
            // Lives only to the end of this block, so the notice below reaches the real stderr.
            QuietStderr quiet;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                problem = SDL_GetError();
            } else {
                SDL_AudioSpec want{};
                want.freq = 48000;
                want.format = AUDIO_S16SYS;
                want.channels = 2;
                want.samples = 1024;
                // Only the rate may differ from what was asked, and obtained_ tells the stream
                // which one to convert to. With no callback set, the device plays what
                // SDL_QueueAudio gives it.
                audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &obtained_, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
                if (!audio_) problem = SDL_GetError();
            }
        }
        if (!audio_) {
            std::fprintf(stderr, "oddball: no audio device (%s); playing without sound\n", problem.c_str());
            return;
        }
        // 48000 Hz, 2 channels and 16 bits make 192000 bytes a second.
        bytesPerSecond_ = obtained_.freq * obtained_.channels * static_cast<int>(SDL_AUDIO_BITSIZE(obtained_.format) / 8);
        converted_.resize(16384);
        // SDL opens a device paused; without this the queue would never drain.
        SDL_PauseAudioDevice(audio_, 0);
    }

    // Keeps virtual time in step with real time: with sound, no further ahead of
    // what the device has played than a small fixed lead; without, by the clock.
    void pace(pc::Time now) {
        const double virtualSeconds = pc::timeToSeconds(now);
        if (audio_ && audioFlowing_) {
            // In bytes of queued sound: 0.05 s at 192000 bytes a second is 9600.
            const double lead = kAudioLeadSeconds * bytesPerSecond_;
            const Uint64 start = SDL_GetPerformanceCounter();
            while (SDL_GetQueuedAudioSize(audio_) > lead && !quit_) {
                SDL_Delay(1);
                // A device that stops taking sound must not stop the show.
                if ((SDL_GetPerformanceCounter() - start) > SDL_GetPerformanceFrequency() / 2) break;
            }
            return;
        }
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        // Real seconds since the window opened, less the lateness written off so far in
        // virtualOrigin_.
        double real = static_cast<double>(SDL_GetPerformanceCounter() - realOrigin_) / freq - virtualOrigin_;
        if (real - virtualSeconds > 0.25) {  // we fell behind (window moved, machine busy): do not race
            // With real at 10.0 and virtual at 9.6, the 0.4 s is written off and the show goes on
            // from 9.6 at normal speed.
            virtualOrigin_ += real - virtualSeconds;
            real = virtualSeconds;
        }
        // The delay is cut to whole milliseconds, but the error does not add up, because each call
        // compares with the clock afresh.
        if (virtualSeconds > real) SDL_Delay(static_cast<Uint32>((virtualSeconds - real) * 1000.0));
    }

    void pollEvents(pc::Machine& m) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                quit_ = true;
            } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                const SDL_Keycode k = e.key.keysym.sym;
                // Enter alone still counts as a key for the show. Repeats were dropped above, so
                // holding Alt+Enter switches only once.
                if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) toggleFullscreen();
                else if (!isModifier(k)) m.pressKey();
            } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                draw();
            }
        }
    }

    void toggleFullscreen() {
        // The state is read from the window each time rather than kept in a flag that could
        // disagree with it.
        const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    }

    // The picture at 4:3, as large as fits: whole multiples when they fit, the
    // rows stretched 1.2 times with a smooth filter, the columns kept sharp.
    void draw() {
        int w = 0, h = 0;
        // Asks for the size in pixels, which on a high-DPI display can be larger than the window's
        // own size.
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        // A 1920x1080 output gives min(6, 4) = 4: a 1280x960 picture at (320, 60).
        int s = std::min(w / kWidth, h / kAspectHeight);
        SDL_Rect dst;
        if (s >= 1) {
            dst = {(w - kWidth * s) / 2, (h - kAspectHeight * s) / 2, kWidth * s, kAspectHeight * s};
        } else {
            // Below 320x240 the picture shrinks by a fraction: 240x200 gives 0.75, so 240x180 with
            // 10 rows of black above and below.
            const double f = std::min(static_cast<double>(w) / kWidth, static_cast<double>(h) / kAspectHeight);
            dst.w = static_cast<int>(kWidth * f);
            dst.h = static_cast<int>(kAspectHeight * f);
            dst.x = (w - dst.w) / 2;
            dst.y = (h - dst.h) / 2;
            // Keeps the texture below from getting a size of zero; the last copy does the
            // shrinking.
            s = 1;
        }
        // First a sharp integer enlargement, then the 1.2 stretch of the rows.
        if (!scaled_ || scaledFactor_ != s) {
            if (scaled_) SDL_DestroyTexture(scaled_);
            // At s = 4 this is 1280x800. It is then stretched to 1280x960, equally wide, so the
            // linear filter blends rows but not columns.
            scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kWidth * s, kHeight * s);
            scaledFactor_ = s;
            if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            // The target must go back to the window before the clear and the last copy, or both
            // would land in scaled_.
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, scaled_, nullptr, &dst);
        } else {
            SDL_RenderClear(renderer_);
            // Where the texture cannot be made or drawn into, the picture is stretched in one step
            // with the nearest filter.
            SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        }
        SDL_RenderPresent(renderer_);
    }

    const Config& config_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* scaled_ = nullptr;
    int scaledFactor_ = 0;
    std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(kWidth * kHeight * 3);
    SDL_AudioDeviceID audio_ = 0;
    SDL_AudioSpec obtained_{};
    SDL_AudioStream* stream_ = nullptr;
    double streamRate_ = 0;
    int bytesPerSecond_ = 0;
    std::vector<std::uint8_t> converted_;
    bool audioFlowing_ = false;
    bool quit_ = false;
    Uint64 realOrigin_ = 0;
    double virtualOrigin_ = 0;
};

}  // namespace

WindowResult runWindow(const Config& config, const std::vector<std::string>& environment) {
    WindowHost window(config);
    // Declared after the window it wraps, so it is destroyed first.
    Capture capture(window);
    std::string error;
    // The outputs are set up before the window opens, so a failure there ends the run with no
    // window shown.
    if (!addOutputs(capture, config, error)) return {1, error};
    if (!window.open(error)) {
        // The outputs were already added, so they are finished here too.
        capture.finish(0);
        return {1, error};
    }
    return runCaptured(capture, config, environment);  // closing the window ends the show cleanly
}

}  // namespace host

#else

namespace host {

// Without SDL in the build, asking for a window gives exit code 1 and this message.
WindowResult runWindow(const Config&, const std::vector<std::string>&) {
    return {1, "this build has no window; use --headless"};
}

}  // namespace host

#endif
