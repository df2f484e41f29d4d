// The mouse pointer over the window on a real X server (an Xvfb of the
// test's own; skipped without it): hidden in full screen, shown in a window,
// from a start in either, after F11, Alt+Enter and Alt+keypad Enter, both
// ways. The screen is read back with ffmpeg's x11grab with and without the
// pointer drawn in: the two differ where a pointer shows.
#ifdef ODDBALL_HAVE_SDL

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/window/sdl_window.h"
#include "support/scratch_dir.h"

// What the session bus's library allocated for SDL's X11 video stays until
// that library is shut down, which SDL leaves undone (other libraries of a
// program may share the bus): not a leak of ours for LeakSanitizer to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so"; }

namespace {

// An X server of the test's own, with the pointer at its middle.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::freopen("/dev/null", "w", stderr);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        ssize_t got = 0;
        for (ssize_t n; got < 15 && (n = read(fds[0], number + got, 1)) > 0 && number[got] != '\n';) got += n;
        close(fds[0]);
        if (got > 0) display_ = ":" + std::string(number, static_cast<std::size_t>(got));
    }
    ~XServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }  // empty when it did not start

private:
    pid_t pid_ = -1;
    std::string display_;
};

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool canReadTheScreen() { return std::system("ffmpeg -hide_banner -devices 2>/dev/null | grep -q x11grab") == 0; }

// The screen, read with the pointer drawn in or not, as raw RGB in `path`.
bool readScreen(const std::string& display, bool drawPointer, const std::string& path) {
    const std::string command = "timeout 30 ffmpeg -hide_banner -loglevel error -nostdin -f x11grab -draw_mouse " +
                                std::string(drawPointer ? "1" : "0") + " -video_size 1024x768 -i " + display +
                                " -frames:v 1 -f rawvideo -pix_fmt rgb24 -y " + path;
    return std::system(command.c_str()) == 0;
}

// Whether a pointer shows where it is: the screen with it drawn in is not the screen without.
bool pointerShows(const std::string& display, const testing_support::ScratchDir& dir) {
    const std::string with = (dir / "with.rgb").string(), without = (dir / "without.rgb").string();
    EXPECT_TRUE(readScreen(display, false, without) && readScreen(display, true, with)) << "cannot read the screen";
    return contentsOf(with) != contentsOf(without);
}

SDL_Event keyDown(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    return e;
}

TEST(WindowPointer, HiddenInFullScreenShownInAWindow) {
    if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "no Xvfb (scripts/deps.sh installs xvfb)";
    if (!canReadTheScreen()) GTEST_SKIP() << "no ffmpeg with x11grab (scripts/deps.sh installs ffmpeg)";
    const XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const testing_support::ScratchDir dir("pointer");
    const char* display = std::getenv("DISPLAY");
    const bool hadDisplay = display != nullptr;
    const std::string displayWas = hadDisplay ? display : "";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();

    struct Case {
        const char* name;
        SDL_Event key;
    };
    const Case keys[] = {{"F11", keyDown(SDLK_F11)},
                         {"Alt+Enter", keyDown(SDLK_RETURN, KMOD_LALT)},
                         {"Alt+keypad Enter", keyDown(SDLK_KP_ENTER, KMOD_RALT)}};
    for (const bool startFull : {false, true}) {
        for (const Case& c : keys) {
            SCOPED_TRACE(testing::Message() << c.name << (startFull ? ", from full screen" : ", from a window"));
            host::WindowOptions options;
            options.scale = 2;
            options.fullscreen = startFull;
            host::SdlWindow view(options);
            std::string error;
            ASSERT_TRUE(view.open(error)) << error;
            bool full = startFull;
            for (int press = 0; press <= 2; ++press) {
                if (press > 0) {
                    view.handleEvent(c.key);
                    full = !full;
                }
                SCOPED_TRACE(full ? "in full screen" : "in a window");
                int w = 0, h = 0;
                SDL_GetWindowSize(view.window(), &w, &h);
                SDL_WarpMouseInWindow(view.window(), w / 2, h / 2);
                SDL_PumpEvents();
                for (SDL_Event e; SDL_PollEvent(&e);) view.handleEvent(e);
                EXPECT_EQ((SDL_GetWindowFlags(view.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0, full);
                EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), full ? SDL_DISABLE : SDL_ENABLE) << "as SDL has it";
                EXPECT_EQ(pointerShows(x.display(), dir), !full) << "as the screen shows it";
            }
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // as the other window tests run
    if (hadDisplay)
        setenv("DISPLAY", displayWas.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace

#endif
