#include "host/window/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "host/present/presenter.h"
#include "host/present/problems.h"
#include "host/window/display_watch.h"
#include "host/window/real_clock.h"
#include "host/window/sdl_keys.h"
#include "host/window/sdl_window.h"

namespace host {
namespace {

// SDL falls back on drivers that show nothing when there is no display; they
// count as a window only when the user asked for them by name.
bool invisible(const char* driver) {
    const std::string d = driver ? driver : "";
    return d.empty() || d == "offscreen" || d == "dummy";
}

bool askedFor(const char* driver) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !asked) return false;
    std::string list = asked;
    for (char& c : list) c = c == ',' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::istringstream words(list);
    for (std::string w; words >> w;)
        if (w == driver) return true;
    return false;
}

class WindowHost : public pc::Host, private PresentTarget {
public:
    explicit WindowHost(const WindowOptions& options) : options_(options) {}
    ~WindowHost() override {
        if (stream_) SDL_FreeAudioStream(stream_);
        if (audio_) SDL_CloseAudioDevice(audio_);
        // Closing a window or SDL on a dead connection waits for the server's
        // answer for ever, and on a window another program destroyed fails
        // once SDL has put back Xlib's handler that exits: both are then left
        // to the process's exit.
        const bool leave = displayLost() || windowDestroyed();
        if (leave && sdlWindow_) sdlWindow_->forgetWindow();
        sdlWindow_.reset();
        if (!leave) SDL_Quit();
    }

    bool open(std::string& error) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the stop signals are the session's
        int started;
        {
            QuietStderr quiet;  // display libraries complain on their own while SDL probes
            started = SDL_Init(SDL_INIT_VIDEO);
        }
        if (started != 0) {
            error = std::string("cannot open a window (") + SDL_GetError() + "); try --headless";
            return false;
        }
        if (const char* driver = SDL_GetCurrentVideoDriver(); invisible(driver) && !askedFor(driver)) {
            error = "no display to open a window on; try --headless";
            return false;
        }
        sdlWindow_.emplace(options_);
        if (!sdlWindow_->open(error)) return false;
        watchDisplay(sdlWindow_->window());
        openAudio();
        presenter_.start(realSeconds());
        return true;
    }

    void presentFrame(const pc::Frame& frame) override {
        presenter_.add(frame);
        sdlWindow_->addFrame(frame);
    }

    void playAudio(std::span<const std::int16_t> frames, pc::AudioRate rate) override {
        if (!audio_) return;
        if (!stream_ || !(rate == streamRate_)) {
            if (stream_) SDL_FreeAudioStream(stream_);
            stream_ = SDL_NewAudioStream(AUDIO_S16SYS, 2, static_cast<int>(rate.nearestHz()), obtained_.format,
                                         obtained_.channels, obtained_.freq);
            streamRate_ = rate;
            if (!stream_) return;
        }
        SDL_AudioStreamPut(stream_, frames.data(), static_cast<int>(frames.size_bytes()));
        int available = SDL_AudioStreamAvailable(stream_);
        while (available > 0) {
            const int n = SDL_AudioStreamGet(stream_, converted_.data(),
                                             std::min<int>(available, static_cast<int>(converted_.size())));
            if (n <= 0) break;
            SDL_QueueAudio(audio_, converted_.data(), static_cast<Uint32>(n));
            sentBytes_ += static_cast<std::uint64_t>(n);
            presenter_.pacer().soundSent(static_cast<double>(n) / bytesPerSecond_);
            available -= n;
        }
        audioFlowing_ = true;
    }

    pc::HostAnswer timePassed(pc::Time now) override {
        presenter_.wait(pc::timeToSeconds(now), *this);
        noteLostDisplay();
        const unsigned keys = keysPressed_;  // with those pressed while an output kept the show waiting
        keysPressed_ = 0;
        return {.keysPressed = keys, .powerOff = quit_};
    }

    // The window keeps handling its events and showing the latest picture.
    bool waiting() override {
        pollEvents();
        if (!quit_) presenter_.redraw(*this);
        noteLostDisplay();
        return !quit_;
    }

    // Where a display that went away is said.
    void reportTo(Problems& problems) { problems_ = &problems; }

private:
    // Display and sound libraries print their own complaints on stderr while SDL
    // probes for a device; the user gets one line from us instead.
    class QuietStderr {
    public:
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
            QuietStderr quiet;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                problem = SDL_GetError();
            } else {
                SDL_AudioSpec want{};
                want.freq = 48000;
                want.format = AUDIO_S16SYS;
                want.channels = 2;
                want.samples = 1024;
                audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &obtained_, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
                if (!audio_) problem = SDL_GetError();
            }
        }
        if (!audio_) {
            notice("no audio device (" + problem + "); playing without sound");
            return;
        }
        deviceBufferSeconds_ = static_cast<double>(obtained_.samples) / obtained_.freq;
        bytesPerSecond_ =
            obtained_.freq * obtained_.channels * static_cast<int>(SDL_AUDIO_BITSIZE(obtained_.format) / 8);
        converted_.resize(16384);
        SDL_PauseAudioDevice(audio_, 0);
    }

    // The presenter's calls: it keeps virtual time a little ahead of what is
    // heard (or of the real clock, without sound), and has the window show
    // pictures while it waits.
    double now() override { return realSeconds(); }
    // Until the sooner of `seconds` and the next present slot.
    void sleep(double seconds) override {
        seconds = std::min(seconds, sdlWindow_->nextSlot() - realSeconds());
        if (seconds > 0) SDL_Delay(static_cast<Uint32>(std::max(1.0, seconds * 1000.0)));
    }
    bool poll() override {
        pollEvents();
        if (audio_ && audioFlowing_) {
            const std::uint64_t played =
                sentBytes_ - std::min<std::uint64_t>(sentBytes_, SDL_GetQueuedAudioSize(audio_));
            presenter_.pacer().soundPlayed(realSeconds(), static_cast<double>(played) / bytesPerSecond_,
                                           deviceBufferSeconds_);
        }
        return !quit_ && !displayLost();
    }
    void draw(double real, const FrameStore::Shown& shown, double heard) override {
        sdlWindow_->present(real, shown, heard);
    }

    // A display that went away ends the run as a stop would: the outputs are
    // finished, and the window touches the display no more. A window that
    // another program destroyed ends it as a close does.
    void noteLostDisplay() {
        if (windowDestroyed()) quit_ = true;
        if (!displayLost() || lostNoted_) return;
        lostNoted_ = quit_ = true;
        if (!problems_) return;
        if (displayServerListening())
            problems_->add(
                "the X server ended the window's connection (another program had it do so); the show was stopped");
        else
            problems_->add("the display went away (its X server closed the connection); the show was stopped");
    }

    void pollEvents() {
        SDL_Event e;
        while (!displayLost() && SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                quit_ = true;
            } else if (e.type == SDL_SYSWMEVENT) {
                noteSystemEvent(e);
            } else if (e.type == SDL_KEYDOWN) {
                // The window's own keys are the SDL window's; the rule says whether another is the show's.
                if (!sdlWindow_->handleEvent(e) && keyAction(keyPressOf(e.key)) == KeyAction::ShowKey) ++keysPressed_;
            } else {
                sdlWindow_->handleEvent(e);
            }
        }
    }

    WindowOptions options_;
    std::optional<SdlWindow> sdlWindow_;
    SDL_AudioDeviceID audio_ = 0;
    SDL_AudioSpec obtained_{};
    SDL_AudioStream* stream_ = nullptr;
    pc::AudioRate streamRate_;
    int bytesPerSecond_ = 0;
    std::vector<std::uint8_t> converted_;
    bool audioFlowing_ = false;
    bool quit_ = false;
    unsigned keysPressed_ = 0;  // since the last answer
    Problems* problems_ = nullptr;
    bool lostNoted_ = false;
    double deviceBufferSeconds_ = 0;  // what the device holds beyond the queue
    std::uint64_t sentBytes_ = 0;  // queued on the device since the start
    Presenter presenter_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) pc::Host* oddball_open_window(const WindowOptions* options,
                                                                                Problems* problems) {
    auto window = std::make_unique<WindowHost>(*options);
    std::string error;
    if (!window->open(error)) {
        problems->add(error);
        return nullptr;
    }
    window->reportTo(*problems);
    return window.release();
}

}  // namespace host
