#include "host/app/version.h"

#include <png.h>

#if ODDBALL_HAVE_SDL
#include <SDL_version.h>
#include <dlfcn.h>

#include "host/app/window_loader.h"
#endif

namespace host {
namespace {

// The SDL the window runs with: the window module is loaded, which brings in
// the SDL library it links, and that library is asked. Only --version and a
// window run load it; a headless run never does.
std::string sdlVersion() {
#if ODDBALL_HAVE_SDL
    std::string problem;
    void* module = openWindowModule(problem);
    if (!module) return "SDL not available: " + problem;
    const auto getVersion = reinterpret_cast<void (*)(SDL_version*)>(dlsym(module, "SDL_GetVersion"));
    if (!getVersion) return "SDL not available: the window module has no SDL_GetVersion";
    SDL_version v;
    getVersion(&v);
    return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
#else
    return "SDL not built in (no window)";
#endif
}

}  // namespace

std::string versionText() {
    std::string text = std::string("oddball ") + kBuildVersion;
    // A build from sources without git, or outside a checkout, cannot know its commit: it says so.
    text += std::string(" (commit ") + (*kBuildCommit ? kBuildCommit : "unknown") + ")";
    text += '\n' + sdlVersion() + '\n';
    text += std::string("libpng ") + png_get_libpng_ver(nullptr) + "\n";
    return text;
}

}  // namespace host
