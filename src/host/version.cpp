#include "host/version.h"

#include <png.h>

#if ODDBALL_HAVE_SDL
#include <SDL_version.h>
#endif

namespace host {
namespace {

// The SDL that the window module was built with, from its headers: asking
// the library itself would load it, which only a window run does.
std::string sdlVersion() {
#if ODDBALL_HAVE_SDL
    SDL_version v;
    SDL_VERSION(&v);
    return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
#else
    return "SDL not built in (no window)";
#endif
}

}  // namespace

std::string versionText() {
    std::string text = std::string("oddball ") + kBuildVersion;
    if (*kBuildCommit) text += std::string(" (commit ") + kBuildCommit + ")";
    text += "\n" + sdlVersion() + "\n";
    text += std::string("libpng ") + png_get_libpng_ver(nullptr) + "\n";
    return text;
}

}  // namespace host
