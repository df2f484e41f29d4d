#include "host/window/display_watch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace host {
namespace {

std::atomic<bool> lost{false};
std::atomic<bool> destroyed{false};
std::atomic<unsigned long> watchedWindow{0};
std::string displayName;  // as the connection was made: ":N" for a local server

// Said by the run in one line; Xlib's default prints its own and exits.
int onIoError(Display*) { return 0; }
// Returning lets the program go on: the connection is marked dead.
void onIoErrorExit(Display*, void*) { lost = true; }
// A request that failed: on the window, which is no more, the window was
// destroyed under the run. Other errors are left alone, as SDL's own
// handlers do; none ends the process.
int onError(Display*, XErrorEvent* e) {
    if ((e->error_code == BadWindow || e->error_code == BadDrawable) && e->resourceid == watchedWindow)
        destroyed = true;
    return 0;
}

// The display number of a local display name (":N", ":N.S", "unix:N"), or -1.
int localDisplayNumber(const std::string& name) {
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos || (colon != 0 && name.compare(0, colon, "unix") != 0)) return -1;
    int number = -1;
    return std::sscanf(name.c_str() + colon + 1, "%d", &number) == 1 ? number : -1;
}

// Whether a Unix socket at `path` (abstract when it starts with '\0') takes a connection.
bool accepts(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 || errno == EINPROGRESS;
    close(fd);
    return ok;
}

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
    using SetError = XErrorHandler (*)(XErrorHandler);
    using NameOf = char* (*)(Display*);
    const auto setExit = reinterpret_cast<SetExit>(dlsym(xlib, "XSetIOErrorExitHandler"));
    const auto setIo = reinterpret_cast<SetIo>(dlsym(xlib, "XSetIOErrorHandler"));
    const auto setError = reinterpret_cast<SetError>(dlsym(xlib, "XSetErrorHandler"));
    const auto nameOf = reinterpret_cast<NameOf>(dlsym(xlib, "XDisplayString"));
    if (setExit && setIo) {
        setIo(onIoError);
        setExit(info.info.x11.display, onIoErrorExit, nullptr);
    }
    watchedWindow = info.info.x11.window;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for the window's DestroyNotify
    if (setError) setError(onError);
    if (const char* name = nameOf ? nameOf(info.info.x11.display) : nullptr) displayName = name;
    dlclose(xlib);  // SDL keeps it loaded
}

bool displayLost() { return lost; }

bool windowDestroyed() { return destroyed; }

void noteSystemEvent(const SDL_Event& event) {
    const SDL_SysWMmsg* msg = event.syswm.msg;
    if (msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
        msg->msg.x11.event.xdestroywindow.window == watchedWindow)
        destroyed = true;
}

bool displayServerListening() {
    const int number = localDisplayNumber(displayName);
    if (number < 0) return false;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    return accepts(std::string(1, '\0') + path) || accepts(path);
}

}  // namespace host
