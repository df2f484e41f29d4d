#include "host/window/display_watch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace host {
namespace {

std::atomic<bool> lost{false};

// Said by the run in one line; Xlib's default prints its own and exits.
int onIoError(Display*) { return 0; }
// Returning lets the program go on: the connection is marked dead.
void onIoErrorExit(Display*, void*) { lost = true; }

}  // namespace

void watchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // The Xlib that SDL loaded for itself, and the exit handler of Xlib 1.7 and later.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using SetExit = void (*)(Display*, void (*)(Display*, void*), void*);
    using SetIo = XIOErrorHandler (*)(XIOErrorHandler);
    const auto setExit = reinterpret_cast<SetExit>(dlsym(xlib, "XSetIOErrorExitHandler"));
    const auto setIo = reinterpret_cast<SetIo>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setExit && setIo) {
        setIo(onIoError);
        setExit(info.info.x11.display, onIoErrorExit, nullptr);
    }
    dlclose(xlib);  // SDL keeps it loaded
}

bool displayLost() { return lost; }

}  // namespace host
