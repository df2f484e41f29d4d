#include "host/app/cli.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "host/outputs/output_file.h"
#include "host/video/video_sink.h"

namespace host {
namespace {

constexpr std::size_t kMaxTail = 126;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal as a user types it: digits with at most one point, no sign,
// no exponent, no hex, no blanks (strtod takes all of those).
bool isDecimal(const std::string& text, bool fraction) {
    std::size_t digits = 0, points = 0;
    for (char c : text) {
        if (isDigit(c))
            ++digits;
        else if (c == '.' && fraction)
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

bool parseSeconds(const std::string& text, double& out) {
    if (!isDecimal(text, true)) return false;
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (errno != 0 || !std::isfinite(v) || v > 1e7) return false;
    out = v;
    return true;
}

bool parseInt(const std::string& text, int lo, int hi, int& out) {
    if (!isDecimal(text, false)) return false;
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool parsePort(const std::string& text, std::uint16_t& out) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    if (digits.empty()) return false;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));  // 0240 is 240
    if (digits.size() > 4) return false;
    unsigned v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    // The card takes P+000h..P+10Fh; P itself must leave room for that.
    if (v == 0 || v > 0xFEF0) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}

// The file an output would write, to tell two outputs apart: a plain file
// that exists by its device and inode (a hard link or a symbolic one is the
// same file), any other that exists (a device, a pipe) by its name, and one
// that does not exist yet by its path with every link resolved (a link to it,
// a folder reached through a link). `shown` is the path for the message.
std::string outputIdentity(const std::string& path, std::string& shown) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::path p = fs::absolute(path, ignored);
    struct stat st {};
    if (stat(p.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            shown = p.lexically_normal().string();
            return "name " + shown;
        }
        shown = fs::canonical(p, ignored).string();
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
        if (c.inspect)
            outputs.push_back({std::string(what) + " with --inspect", c.outDir + "/" + shotFileName(s, "inspect")});
    }
    std::map<std::string, std::string> owner;
    for (const Output& o : outputs) {
        std::string shown;
        const auto [at, added] = owner.emplace(outputIdentity(o.path, shown), o.what);
        if (!added) return at->second + " and " + o.what + " would both write " + shown;
    }
    return {};
}

}  // namespace

std::string usageText() {
    return "Usage: oddball [OPTIONS] [WORD...]\n"
           "\n"
           "Plays the intro. WORDs form the DOS command tail; an N or n in it plays silently.\n"
           "\n"
           "Options:\n"
           "  --headless          no window and no sound device; virtual time runs as fast as it can\n"
           "  --key-at SECONDS    press a key at that virtual time (headless default: 90)\n"
           "  --shot SECONDS      save the picture shown at that time as shot-MMMMMMM.png (repeatable)\n"
           "  --out DIR           where shots go (default: .)\n"
           "  --wav FILE          write the sound card's output as 16-bit stereo WAV\n"
           "  --trace FILE        write one line per show event: SECONDS EVENT ARGS\n"
           "  --card PORT|none    the sound card's base port in hex (default 240), or no card\n"
           "  --scale N           opening window size: N times 320x240 (default: the largest that fits)\n"
           "  --fullscreen        start full screen (F, F11 or Alt+Enter toggles)\n"
           "  --aspect 4:3|square\n"
           "                      the picture at 4:3 as a monitor showed it (default), or square pixels\n"
           "  --filter NAME       enlarging: sharp (default: whole pixels, soft only at their edges),\n"
           "                      nearest, or smooth; sharp and smooth fill the window or screen\n"
           "  --integer-scale     keep the picture at whole multiples of its size (nearest always does)\n"
           "  --present MODE      vsync (default: the latest picture at each refresh of the display)\n"
           "                      or every-retrace (each of the 70 a second, for variable-refresh screens)\n"
           "  --raw-screenshots   F12 saves the 320x200 picture as it is, not as on screen\n"
           "  --inspect           show the card's voices, the song's rows and the colour table beside\n"
           "                      the picture (I shows or hides it); with --shot also inspect-MMMMMMM.png,\n"
           "                      with --video the view beside each frame\n"
           "  --video FILE        encode the show with ffmpeg: .mkv lossless, .mp4 1280x960 for sharing\n"
           "  --video-fps N       video frames picked by time at N a second (default: every retrace)\n"
           "  -h, --help          print the help and exit\n"
           "  --version           print the version, the commit and the libraries' versions, and exit\n"
           "\n"
           "Keys in the window:\n"
           "  any key             ends the show once the title and credits are over; a key held\n"
           "                      with Ctrl, Alt or Meta is the desktop's, not the show's\n"
           "  F, F11, Alt+Enter   full screen or back\n"
           "  F12                 saves a screenshot in the --out folder\n"
           "  I                   shows or hides the view of the card, the song and the colours\n"
           "Closing the window ends the show at once.\n";
}

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Config& c = r.config;
    std::vector<std::string> words;
    bool optionsDone = false;
    auto fail = [&](const std::string& what) {
        r.error = what + " (see oddball --help)";
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsDone && arg == "-h") {
            c.help = true;
            continue;
        }
        if (optionsDone || arg.size() < 2 || arg[0] != '-' || arg[1] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const bool takesValue = name == "--key-at" || name == "--shot" || name == "--out" || name == "--wav" ||
                                name == "--trace" || name == "--card" || name == "--scale" || name == "--aspect" ||
                                name == "--filter" || name == "--present" || name == "--video" || name == "--video-fps";
        const bool flag = name == "--headless" || name == "--fullscreen" || name == "--help" || name == "--version" ||
                          name == "--raw-screenshots" || name == "--integer-scale" || name == "--inspect";
        if (!takesValue && !flag) return fail("unknown option '" + name + "'");
        if (flag && inlineValue) return fail("option " + name + " takes no value");
        std::string value;
        if (takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return fail("option " + name + " needs a value");
            }
        }
        if (name == "--headless")
            c.headless = true;
        else if (name == "--fullscreen")
            c.fullscreen = true;
        else if (name == "--help")
            c.help = true;
        else if (name == "--version")
            c.version = true;
        else if (name == "--raw-screenshots")
            c.rawScreenshots = true;
        else if (name == "--inspect")
            c.inspect = true;
        else if (name == "--integer-scale")
            c.integerScale = true;
        else if (name == "--key-at" || name == "--shot") {
            double s;
            if (!parseSeconds(value, s)) return fail(name + " needs a number of seconds, not '" + value + "'");
            if (name == "--shot")
                c.shotSeconds.push_back(s);
            else
                c.keyAtSeconds = s;
        } else if (name == "--out" || name == "--wav" || name == "--trace") {
            if (value.empty()) return fail("option " + name + " needs a file or folder name");
            (name == "--out" ? c.outDir : name == "--wav" ? c.wavPath : c.tracePath) = value;
        } else if (name == "--card") {
            std::uint16_t port;
            if (value == "none")
                c.cardPort.reset();
            else if (parsePort(value, port))
                c.cardPort = port;
            else
                return fail("--card needs a port in hex such as 240, or none, not '" + value + "'");
        } else if (name == "--aspect") {
            if (value == "4:3")
                c.aspect = Aspect::Tv;
            else if (value == "square")
                c.aspect = Aspect::Square;
            else
                return fail("--aspect needs 4:3 or square, not '" + value + "'");
        } else if (name == "--filter") {
            if (value == "nearest")
                c.filter = Filter::Nearest;
            else if (value == "sharp")
                c.filter = Filter::Sharp;
            else if (value == "smooth")
                c.filter = Filter::Smooth;
            else
                return fail("--filter needs nearest, sharp or smooth, not '" + value + "'");
        } else if (name == "--present") {
            if (value == "vsync")
                c.present = PresentMode::Vsync;
            else if (value == "every-retrace")
                c.present = PresentMode::EveryRetrace;
            else
                return fail("--present needs vsync or every-retrace, not '" + value + "'");
        } else if (name == "--video") {
            if (!videoFormatOf(value))
                return fail("--video needs a file name ending in .mkv or .mp4, not '" + value + "'");
            c.videoPath = value;
        } else if (name == "--video-fps") {
            int fps;
            if (!parseInt(value, 1, 240, fps))
                return fail("--video-fps needs a whole number from 1 to 240, not '" + value + "'");
            c.videoFps = static_cast<unsigned>(fps);
        } else if (name == "--scale") {
            if (!parseInt(value, 1, 16, c.scale))
                return fail("--scale needs a whole number from 1 to 16, not '" + value + "'");
        }
    }
    if (const std::string clash = sharedOutputPath(c); !clash.empty()) return fail(clash);
    if (c.videoFps && c.videoPath.empty()) return fail("--video-fps needs --video");
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) c.commandTail += ' ';
        c.commandTail += words[i];
    }
    if (c.commandTail.size() > kMaxTail)
        return fail("the command tail is " + std::to_string(c.commandTail.size()) +
                    " characters long; DOS passes at most 126");
    return r;
}

}  // namespace host
