// Finds and loads the window module: beside the program in the build tree,
// in ../lib/oddball when installed, so a headless run never loads SDL.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "host/sdl_host.h"

namespace host {
namespace {

constexpr const char* kModuleName = "liboddball-window.so";

// The folder of the running program, from /proc/self/exe.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace

std::vector<std::string> windowModulePlaces() {
    const std::string dir = programFolder();
    return {dir + "/" + kModuleName, dir + "/../lib/oddball/" + kModuleName};
}

void* openWindowModule(std::string& problem) {
    for (const std::string& place : windowModulePlaces()) {
        if (access(place.c_str(), F_OK) != 0) continue;
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) problem = dlerror();  // there, but it or SDL would not load
        return module;
    }
    problem = std::string(kModuleName) + " is not beside the program nor in ../lib/oddball";
    return nullptr;
}

WindowResult runWindow(const Config& config, const std::vector<std::string>& environment) {
#ifdef ODDBALL_HAVE_SDL
    std::string problem;
    if (void* module = openWindowModule(problem)) {
        const auto entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntryName));
        if (entry) {
            WindowResult result;
            entry(config, environment, result);
            return result;  // the module stays loaded: SDL may have threads and handlers until exit
        }
        problem = std::string(kModuleName) + " has no " + kWindowEntryName;
    }
    return {1, "cannot open a window: " + problem + "; try --headless"};
#else
    (void)config;
    (void)environment;
    return {1, "this build has no window; use --headless"};
#endif
}

}  // namespace host
