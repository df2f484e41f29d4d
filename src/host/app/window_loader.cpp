// Finds and loads the window module: beside the program in the build tree,
// in ../lib/oddball when installed, so a headless run never loads SDL.
#include "host/app/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include "host/app/session_options.h"
#include "host/outputs/png.h"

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

// The module's entry, or null with the reason in `problems`.
WindowEntry findWindowEntry(Problems& problems) {
#ifdef ODDBALL_HAVE_SDL
    std::string problem;
    if (void* module = openWindowModule(problem)) {
        // The module stays loaded: SDL may have threads and handlers until exit.
        if (const auto entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntryName))) return entry;
        problem = std::string(kModuleName) + " has no " + kWindowEntryName;
    }
    problems.add("cannot open a window: " + problem + "; try --headless");
#else
    problems.add("this build has no window; use --headless");
#endif
    return nullptr;
}

}  // namespace

WindowOptions windowOptions(const Config& config, ViewSource* view) {
    WindowOptions w;
    w.scale = config.scale;
    w.fullscreen = config.fullscreen;
    w.fit = {config.aspect, config.filter, config.integerScale};
    w.present = config.present;
    w.rawScreenshots = config.rawScreenshots;
    w.outDir = config.outDir;
    w.writePng = writePngRgb;
    if (view) {
        w.view.width = view->width();
        w.view.height = view->height();
        w.view.context = view;
        w.view.draw = [](void* source, const pc::Frame& frame) {
            return static_cast<ViewSource*>(source)->viewAt(frame).rgba.data();
        };
    }
    w.viewShown = config.cardView;
    return w;
}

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

Report playInWindow(const Config& config, const std::vector<std::string>& environment) {
    Report report;
    const WindowEntry entry = findWindowEntry(report.problems);  // before any output is made
    if (!entry) {
        report.exitCode = 1;
        return report;
    }
    const SessionOptions session = sessionOptions(config, environment);
    const WindowOptions options = windowOptions(config, session.view.get());
    std::unique_ptr<pc::Host> window;
    return runSessionWithOutputs(session, [&](Problems& problems) {
        window.reset(entry(&options, &problems));
        return window.get();  // closing the window ends the show cleanly
    });
}

}  // namespace host
