/*
 * Turns a command line or a page's query string into a Config through one table, whose rows hold
 * an option's name, its help and the function that checks and stores its value. Both readers look
 * a row up with find and call its read, which answers with an empty string or a message.
 * readOptions stops at the first message, while readQuery collects them and goes on. The help text
 * and the names of filters and aspects come from the same rows, so a change to a row reaches them
 * as well.
 */
#include "host/present/options.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace host {
namespace {

// Which reader accepts a row. A row marked Both answers to either, but a search for Both finds
// just the rows so marked.
enum class Where : std::uint8_t { CommandLine, Query, Both };

// One row per option. A flag has no value name; a choice lists its values in
// the order its message names them.
struct Option {
    std::string_view name;  // "key-at": --key-at on the command line, ?key-at in the query
    std::string_view valueName;  // "SECONDS"; empty for a flag
    Where where;
    std::string_view help;  // the help's lines, '\n' between them; the command line's rows only
    // Reads the value (a flag: turns it on); empty, or what is wrong.
    std::string (*read)(const Option& option, Config& config, const std::string& value);
    // The position of a value here is the number passed to choose, so the array inside a row's
    // choose must keep the same order.
    std::vector<std::string_view> choices = {};
    // readChoice calls this without a test, so a row that reads with readChoice must set it.
    void (*choose)(Config& config, std::size_t choice) = nullptr;
    // Used for the wording of a note in readQuery and never applied to the Config, so it has to
    // agree with the value a fresh Config starts with.
    std::size_t defaultChoice = 0;  // in effect without the option, as the page's note names it
};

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
    // "5." and ".5" pass, while "." has no digit and "1.2.3" too many points.
    return digits > 0 && points <= 1;
}

bool parseSeconds(const std::string& text, double& out) {
    if (!isDecimal(text, true)) return false;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // be taken for a failure. The out parameter is written after the checks, so a refused text
    // leaves it as it was.
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (errno != 0 || !std::isfinite(v) || v > 1e7) return false;
    out = v;
    return true;
}

bool parseWhole(const std::string& text, int lo, int hi, int& out) {
    if (!isDecimal(text, false)) return false;
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // The range is checked while the number is still a long, so the cast to int below cannot lose
    // anything. A text too long for a long sets errno and is refused here.
    if (errno != 0 || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool parsePort(const std::string& text, std::uint16_t& out) {
    std::string digits = text;
    // The prefix is dropped only when something follows it; a bare "0x" stays and is refused at
    // the x below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    if (digits.empty()) return false;
    // For "000" the search finds nothing, and the minimum keeps the last digit, so the text
    // becomes "0" and is refused as zero further down rather than ending up empty.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));  // 0240 is 240
    // Four hex digits reach FFFF at most, so v cannot overflow in the loop.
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
        // For "240" v goes 2, then 2 * 16 + 4 = 36, then 36 * 16 + 0 = 576, which is 240h.
        v = v * 16 + static_cast<unsigned>(d);
    }
    // The card takes P+000h..P+10Fh; P itself must leave room for that.
    if (v == 0 || v > 0xFEF0) return false;
    // The largest P accepted, FEF0h, plus 10Fh is FFFFh, the last 16-bit port, so the value fits.
    out = static_cast<std::uint16_t>(v);
    return true;
}

std::string dashed(const Option& o) { return "--" + std::string(o.name); }

// "a or b", "a, b or c".
std::string alternatives(const std::vector<std::string_view>& choices) {
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // With three choices the second is preceded by a comma and the last by "or": "nearest,
        // sharp or smooth".
        if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
        text += choices[i];
    }
    return text;
}

// The comparison is exact, capitals included. readQuery lowers a value before it comes here, so
// the choices of a row the query can reach must be written in lower case.
std::string readChoice(const Option& o, Config& c, const std::string& value) {
    const auto at = std::find(o.choices.begin(), o.choices.end(), value);
    if (at == o.choices.end()) return dashed(o) + " needs " + alternatives(o.choices) + ", not '" + value + "'";
    o.choose(c, static_cast<std::size_t>(at - o.choices.begin()));
    return {};
}

// Refuses just the empty name; whether the path can be opened is not checked here.
std::string readPath(const Option& o, std::string& into, const std::string& value) {
    if (value.empty()) return "option " + dashed(o) + " needs a file or folder name";
    into = value;
    return {};
}

std::string readSeconds(const Option& o, double& into, const std::string& value) {
    if (!parseSeconds(value, into)) return dashed(o) + " needs a number of seconds, not '" + value + "'";
    return {};
}

std::string readWhole(const Option& o, int lo, int hi, int& into, const std::string& value) {
    if (!parseWhole(value, lo, hi, into))
        return dashed(o) + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
               ", not '" + value + "'";
    return {};
}

using C = Config;
using O = Option;
using S = const std::string&;

// clang-format off
const std::vector<Option>& table() {
    // Built at the first call and kept until the program ends. The pointers find returns and the
    // choice names handed out below point into it, so the rows must not move or change.
    static const std::vector<Option> rows{
        {"headless", "", Where::CommandLine, "no window and no sound device; virtual time runs as fast as it can",
         [](const O&, C& c, S) { c.headless = true; return std::string(); }},
        {"key-at", "SECONDS", Where::CommandLine, "press a key at that virtual time (headless default: 90)",
         [](const O& o, C& c, S v) {
             // Stays unset when the text is refused, so it is copied into the Config only after
             // the message has proved empty.
             double s;
             std::string e = readSeconds(o, s, v);
             if (e.empty()) c.keyAtSeconds = s;
             return e;
         }},
        {"shot", "SECONDS", Where::CommandLine, "save the picture shown at that time as shot-MMMMMMM.png (repeatable)",
         [](const O& o, C& c, S v) {
             double s;
             std::string e = readSeconds(o, s, v);
             // Times are kept in the order given, repeats included.
             if (e.empty()) c.shotSeconds.push_back(s);
             return e;
         }},
        {"out", "DIR", Where::CommandLine, "where shots go (default: .)",
         [](const O& o, C& c, S v) { return readPath(o, c.outDir, v); }},
        {"wav", "FILE", Where::CommandLine, "write the sound card's output as 16-bit stereo WAV",
         [](const O& o, C& c, S v) { return readPath(o, c.wavPath, v); }},
        {"trace", "FILE", Where::CommandLine, "write one line per show event: SECONDS EVENT ARGS",
         [](const O& o, C& c, S v) { return readPath(o, c.tracePath, v); }},
        {"card", "PORT|none", Where::CommandLine, "the sound card's base port in hex (default 240), or no card",
         [](const O&, C& c, S v) {
             std::uint16_t port;
             // The word cannot be mistaken for a port, as n is no hex digit.
             if (v == "none")
                 c.cardPort.reset();
             else if (parsePort(v, port))
                 c.cardPort = port;
             else
                 return "--card needs a port in hex such as 240, or none, not '" + v + "'";
             return std::string();
         }},
        {"scale", "N", Where::CommandLine, "opening window size: N times 320x240 (default: the largest that fits)",
         [](const O& o, C& c, S v) { return readWhole(o, 1, 16, c.scale, v); }},
        {"fullscreen", "", Where::CommandLine, "start full screen (F, F11 or Alt+Enter toggles)",
         [](const O&, C& c, S) { c.fullscreen = true; return std::string(); }},
        {"aspect", "4:3|square", Where::Both, "the picture at 4:3 as a monitor showed it (default), or square pixels",
         readChoice, {"4:3", "square"},
         [](C& c, std::size_t i) { c.aspect = std::array{Aspect::Tv, Aspect::Square}[i]; }, 0},
        {"filter", "NAME", Where::Both,
         "enlarging: sharp (default: whole pixels, soft only at their edges),\n"
         "nearest, or smooth; sharp and smooth fill the window or screen",
         readChoice, {"nearest", "sharp", "smooth"},
         [](C& c, std::size_t i) { c.filter = std::array{Filter::Nearest, Filter::Sharp, Filter::Smooth}[i]; }, 1},
        {"integer-scale", "", Where::CommandLine, "keep the picture at whole multiples of its size (nearest always does)",
         [](const O&, C& c, S) { c.integerScale = true; return std::string(); }},
        {"present", "MODE", Where::CommandLine,
         "vsync (default: the latest picture at each refresh of the display)\n"
         "or every-retrace (each of the 70 a second, for variable-refresh screens)",
         readChoice, {"vsync", "every-retrace"},
         [](C& c, std::size_t i) { c.present = std::array{PresentMode::Vsync, PresentMode::EveryRetrace}[i]; }, 0},
        {"raw-screenshots", "", Where::CommandLine, "F12 saves the 320x200 picture as it is, not as on screen",
         [](const O&, C& c, S) { c.rawScreenshots = true; return std::string(); }},
        {"inspect", "", Where::Both,
         "show the card's voices, the song's rows and the colour table beside\n"
         "the picture (I shows or hides it); with --shot also inspect-MMMMMMM.png,\n"
         "with --video the view beside each frame",
         [](const O&, C& c, S) { c.cardView = true; return std::string(); }},
        {"video", "FILE", Where::CommandLine, "encode the show with ffmpeg: .mkv lossless, .mp4 1280x960 for sharing",
         [](const O&, C& c, S v) {
             if (!videoFormatOf(v)) return "--video needs a file name ending in .mkv or .mp4, not '" + v + "'";
             c.videoPath = v;
             return std::string();
         }},
        {"video-fps", "N", Where::CommandLine, "video frames picked by time at N a second (default: every retrace)",
         [](const O& o, C& c, S v) {
             // Read as an int for readWhole; the range 1 to 240 makes the cast to unsigned exact.
             int fps = 0;
             std::string e = readWhole(o, 1, 240, fps, v);
             if (e.empty()) c.videoFps = static_cast<unsigned>(fps);
             return e;
         }},
        {"help", "", Where::CommandLine, "print the help and exit",
         [](const O&, C& c, S) { c.help = true; return std::string(); }},
        {"version", "", Where::CommandLine, "print the version, the commit and the libraries' versions, and exit",
         [](const O&, C& c, S) { c.version = true; return std::string(); }},
        {"silent", "", Where::Query, "", [](const O&, C& c, S) { c.silent = true; return std::string(); }},
        {"autostart", "", Where::Query, "", [](const O&, C& c, S) { c.autostart = true; return std::string(); }},
    };
    return rows;
}
// clang-format on

// The one short option: -h for --help.
constexpr std::string_view kShortHelp = "-h";

// An option of the other place is not found, so --silent on the command line is reported as
// unknown, and ?wav in the query is passed over.
const Option* find(std::string_view name, Where where) {
    for (const Option& o : table())
        if (o.name == name && (o.where == where || o.where == Where::Both)) return &o;
    return nullptr;
}

bool isFlag(const Option& o) { return o.valueName.empty(); }

// %XX and '+' as a browser's URLSearchParams reads them.
std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        auto hex = [](char h) {
            return h >= '0' && h <= '9'   ? h - '0'
                   : h >= 'a' && h <= 'f' ? h - 'a' + 10
                   : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                          : -1;
        };
        // Both digits must be there: in "4%3A3" the escape gives 3 * 16 + 10 = 58, a colon, so the
        // text reads "4:3". A percent sign without two hex digits after it is kept as it stands.
        if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += c == '+' ? ' ' : c;
        }
    }
    return out;
}

// Changes A to Z alone, whatever the locale; other bytes, those of UTF-8 letters among them, pass
// unchanged.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

}  // namespace

std::optional<VideoFormat> videoFormatOf(std::string_view path) {
    const auto dot = path.rfind('.');
    // The last dot must lie in the file's own name: "takes.mkv/show" has a slash after it and so
    // has no ending.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
    const std::string ext = lowered(std::string(path.substr(dot + 1)));
    if (ext == "mkv") return VideoFormat::Lossless;
    if (ext == "mp4") return VideoFormat::Sharing;
    return std::nullopt;
}

// On an error the result comes back at once, its config holding what was read up to then.
OptionsRead readOptions(const std::vector<std::string>& args) {
    OptionsRead r;
    std::vector<std::string> once;  // the options that may come once, so far
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument is a word, and so is whatever follows "--". A lone "-" is not: it
        // falls through and is refused as an unknown option.
        if (optionsDone || arg.empty() || arg[0] != '-') {
            r.words.push_back(arg);
            continue;
        }
        // Just the first "--" is dropped, since the test above takes a second one as a word.
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (arg == kShortHelp) {
            name = "--help";
        } else if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            // Cut at the first equals sign, so "--out=a=b" names the folder "a=b". "--out=" gives
            // an empty value and does not reach for the next argument.
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const Option* o = name.starts_with("--") ? find(std::string_view(name).substr(2), Where::CommandLine) : nullptr;
        if (!o) {
            r.error = "unknown option '" + name + "'";
            return r;
        }
        std::string value;
        // Tests that a value was given, not that it has text, so "--headless=" is refused too.
        if (isFlag(*o) && inlineValue) {
            r.error = "option " + name + " takes no value";
            return r;
        }
        // One file of each kind, and one folder for the shots: a second one is
        // a mistake, not a choice (only --shot, a picture each, repeats).
        if (name == "--wav" || name == "--trace" || name == "--video" || name == "--out") {
            // The name no longer has its value attached, so "--wav=a" followed by "--wav b" counts
            // as twice. Options outside this list may repeat: --shot adds a time, the others that
            // take a value keep the last.
            if (std::find(once.begin(), once.end(), name) != once.end()) {
                r.error = "option " + name +
                          " is given twice: a run writes one file of each kind, and its shots into one folder";
                return r;
            }
            once.push_back(name);
        }
        if (!isFlag(*o)) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Steps over the argument so that the loop does not read it again. It is taken
                // whatever it looks like, even with a dash in front.
                value = args[++i];
            } else {
                r.error = "option " + name + " needs a value";
                return r;
            }
        }
        if (std::string e = o->read(*o, r.config, value); !e.empty()) {
            r.error = std::move(e);
            return r;
        }
    }
    return r;
}

// A query never fails as a whole: a value that is not understood adds a line to problems, and the
// reading continues.
QueryRead readQuery(std::string_view search) {
    QueryRead r;
    if (search.starts_with('?')) search.remove_prefix(1);
    std::vector<std::string> seen;
    while (!search.empty()) {
        // The last pair has no '&' after it; the minimum turns "not found" into the rest of the
        // text. The same limit two lines down keeps remove_prefix from going past the end.
        const std::size_t amp = std::min(search.find('&'), search.size());
        const std::string_view pair = search.substr(0, amp);
        search.remove_prefix(std::min(amp + 1, search.size()));
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        // Decoding comes after the split, so an escaped '&' or '=' stays part of the name or value
        // it belongs to.
        const std::string name = decoded(pair.substr(0, eq));
        const std::optional<std::string> raw =
            eq == std::string_view::npos ? std::nullopt : std::optional(decoded(pair.substr(eq + 1)));
        // The first of a name counts, as URLSearchParams.get reads it; names
        // the page does not take are no business of the show's.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        // Noted before the name is looked up or its value checked, so a later pair does not
        // replace a first one that was refused.
        seen.push_back(name);
        const Option* o = find(name, Where::Query);
        if (!o) continue;
        // Lowered for the comparison, so "?filter=Smooth" works; the message below shows the value
        // with the capitals it came with.
        const std::string value = lowered(raw.value_or(""));
        const std::string asked = "?" + name + "=" + raw.value_or("");
        if (isFlag(*o)) {
            // A bare "?silent" and "?silent=" both turn the flag on. For 0 and false nothing is
            // called, since a flag's read can only turn it on.
            if (value.empty() || value == "1" || value == "true")
                o->read(*o, r.config, "");
            else if (value != "0" && value != "false")
                r.problems.push_back(asked + " is not 1, true, 0 or false: off");
        } else if (!o->choices.empty()) {
            // readChoice's own message is dropped because it names the option with the command
            // line's dashes. A refused value leaves the Config untouched.
            if (!o->read(*o, r.config, value).empty())
                r.problems.push_back(asked + " is not " + alternatives(o->choices) + ": " +
                                     std::string(o->choices[o->defaultChoice]));
        } else if (std::string e = o->read(*o, r.config, value); !e.empty()) {
            r.problems.push_back(asked + ": " + e);
        }
    }
    return r;
}

std::string optionsHelp() {
    constexpr std::size_t kColumn = 22;  // where the help's text begins
    std::string text;
    for (const Option& o : table()) {
        if (o.where == Where::Query) continue;
        std::string left = "  " + std::string(o.name == "help" ? "-h, --help" : dashed(o));
        if (!isFlag(o)) left += " " + std::string(o.valueName);
        text += left;
        // Two spaces at least part the name from its text. "  --out DIR" has 11 characters and
        // gets 11 spaces; "  --aspect 4:3|square" has 21, so its text starts on the next line.
        if (left.size() + 2 > kColumn)
            text += "\n" + std::string(kColumn, ' ');
        else
            text += std::string(kColumn - left.size(), ' ');
        // A line break inside the help is followed by the column's width in spaces, so that
        // further lines stand under the first.
        for (const char c : o.help) text += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
        text += '\n';
    }
    return text;
}

namespace {

// A choice's name for its value in a config, from its row.
template <typename T>
const char* choiceName(std::string_view option, T Config::*field, T value) {
    // Only a row marked Both is found here; for another the result is the empty name.
    const Option* o = find(option, Where::Both);
    for (std::size_t i = 0; o && i < o->choices.size(); ++i) {
        // Tries the choices in turn, each on a fresh Config, until one yields the value: for
        // Filter::Sharp the first sets Nearest, the second Sharp, and "sharp" is returned. The
        // field passed in must be the one the row's choose writes.
        Config c;
        o->choose(c, i);
        if (c.*field == value) return o->choices[i].data();  // the table's literals end in NUL
    }
    return "";
}

}  // namespace

const char* filterName(Filter filter) { return choiceName("filter", &Config::filter, filter); }
const char* aspectName(Aspect aspect) { return choiceName("aspect", &Config::aspect, aspect); }

}  // namespace host
