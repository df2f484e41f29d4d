#include "host/app/cli.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "host/outputs/shot_sink.h"

namespace host {
namespace {

constexpr std::size_t kMaxTail = 126;

// The file an output would write, to tell two outputs apart: one that exists
// by its device and inode, whatever the name (a hard link or a symbolic one,
// a named pipe, the pipe or terminal that /dev/stdout and /dev/fd/N stand
// for), and one that does not exist yet by its path with every link resolved
// (a link to it, a folder reached through a link). Empty for /dev/null, which
// takes any number of outputs. `shown` is the path for the message.
std::string outputIdentity(const std::string& path, std::string& shown) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::path p = fs::absolute(path, ignored);
    struct stat st {};
    if (stat(p.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3)) return {};
        shown = S_ISREG(st.st_mode) ? fs::canonical(p, ignored).string() : p.lexically_normal().string();
        return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    // Not there yet: follow the links to where it would be made.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ignored)); ++hops) {
        const fs::path target = fs::read_symlink(p, ignored);
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    shown = fs::weakly_canonical(p, ignored).string();
    if (shown.empty()) shown = p.lexically_normal().string();
    return "name " + shown;
}

// Two outputs that would write one file; empty when every output has its own.
std::string sharedOutputPath(const Config& c) {
    struct Output {
        std::string what;
        std::string path;
    };
    std::vector<Output> outputs;
    if (!c.wavPath.empty()) outputs.push_back({"--wav", c.wavPath});
    if (!c.tracePath.empty()) outputs.push_back({"--trace", c.tracePath});
    if (!c.videoPath.empty()) outputs.push_back({"--video", c.videoPath});
    for (double s : c.shotSeconds) {
        char what[48];
        std::snprintf(what, sizeof what, "--shot %g", s);
        outputs.push_back({what, c.outDir + "/" + shotFileName(s)});
        if (c.cardView)
            outputs.push_back({std::string(what) + " with --inspect", c.outDir + "/" + shotFileName(s, "inspect")});
    }
    std::map<std::string, std::string> owner;
    for (const Output& o : outputs) {
        std::string shown;
        const std::string identity = outputIdentity(o.path, shown);
        if (identity.empty()) continue;
        const auto [at, added] = owner.emplace(identity, o.what);
        if (!added) return at->second + " and " + o.what + " would both write " + shown;
    }
    return {};
}

}  // namespace

std::string usageText() {
    return "Usage: oddball [OPTIONS] [WORD...]\n"
           "\n"
           "Plays the intro. WORDs form the DOS command tail; an N or n in it plays silently.\n"
           "A WORD that begins with - comes after --.\n"
           "\n"
           "Options:\n" +
           optionsHelp() +
           "\n"
           "Keys in the window:\n"
           "  any key             ends the show once the title and credits are over; a key held\n"
           "                      with Ctrl, Alt or Meta is the desktop's, not the show's\n"
           "  F, F11, Alt+Enter   full screen or back\n"
           "  F12                 saves a screenshot in the --out folder\n"
           "  I                   shows or hides the view of the card, the song and the colours\n"
           "Closing the window ends the show at once.\n";
}

ParseResult readCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    auto fail = [&](const std::string& what) {
        r.error = what + " (see oddball --help)";
        return r;
    };
    OptionsRead read = readOptions(args);
    if (!read.error.empty()) return fail(read.error);
    Config& c = r.config = std::move(read.config);
    if (const std::string clash = sharedOutputPath(c); !clash.empty()) return fail(clash);
    if (c.videoFps && c.videoPath.empty()) return fail("--video-fps needs --video");
    for (std::size_t i = 0; i < read.words.size(); ++i) {
        if (i) c.commandTail += ' ';
        c.commandTail += read.words[i];
    }
    if (c.commandTail.size() > kMaxTail)
        return fail("the command tail is " + std::to_string(c.commandTail.size()) +
                    " characters long; DOS passes at most 126");
    return r;
}

}  // namespace host
