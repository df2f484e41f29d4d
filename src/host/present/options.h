// What a run is asked for, and the one table of options that reads it: from
// the command line (long options for the host, words for the DOS command
// tail) and from the page's query, by the same rows and the same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/present/placement.h"

namespace host {

// How the window presents.
enum class PresentMode : std::uint8_t {
    Vsync,  // the latest picture at each refresh of the display
    EveryRetrace,  // every changed picture at once, for variable-refresh screens
};

enum class VideoFormat : std::uint8_t { Lossless, Sharing };

// By the file name's extension (.mkv, .mp4, either case); nullopt for any other.
std::optional<VideoFormat> videoFormatOf(std::string_view path);

struct Config {
    bool headless = false;
    std::optional<double> keyAtSeconds;  // headless default: 90
    std::vector<double> shotSeconds;
    std::string outDir = ".";
    std::string wavPath;
    std::string tracePath;
    std::optional<std::uint16_t> cardPort = 0x240;  // nullopt: no card
    int scale = 0;  // 0: the largest that fits
    bool fullscreen = false;
    Aspect aspect = Aspect::Tv;
    Filter filter = Filter::Sharp;
    bool integerScale = false;  // whole multiples of the picture's size only
    PresentMode present = PresentMode::Vsync;
    bool rawScreenshots = false;  // F12 saves the 320x200 frame as it is
    bool cardView = false;  // the view of the card, the song and the colour table beside the picture
    std::string videoPath;  // .mkv or .mp4
    unsigned videoFps = 0;  // 0: a frame per retrace
    bool help = false;
    bool version = false;
    std::string commandTail;  // the words joined with single blanks
    bool silent = false;  // the page: the silent mode, the tail N
    bool autostart = false;  // the page: starts at once, without sound
};

// The command line by the table: the options into `config`, the rest into
// `words`. A word that begins with '-' is an option (an unknown one is an
// error); after "--" every word is a word.
struct OptionsRead {
    Config config;
    std::vector<std::string> words;
    std::string error;  // the first thing wrong, without the pointer to --help
};
OptionsRead readOptions(const std::vector<std::string>& args);

// The page's query (location.search, "?" and all): the rows the page takes,
// their names without dashes, values read without regard to case. A flag is
// on with no value, 1 or true, off with 0 or false; any other value, and a
// value an option does not take, leaves the option as it was and is named in
// `problems`, a line each.
struct QueryRead {
    Config config;
    std::vector<std::string> problems;
};
QueryRead readQuery(std::string_view search);

// The options' part of the help, a line or more per row of the table.
std::string optionsHelp();

// The names the page reads back: "nearest", "sharp", "smooth"; "4:3", "square".
const char* filterName(Filter filter);
const char* aspectName(Aspect aspect);

}  // namespace host
