// The command line: long options for the host, words for the DOS command tail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/present/placement.h"
#include "host/window/present_slots.h"

namespace host {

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
    bool inspect = false;  // the view of the card, the song and the colour table beside the picture
    std::string videoPath;  // .mkv or .mp4
    unsigned videoFps = 0;  // 0: a frame per retrace
    bool help = false;
    bool version = false;
    std::string commandTail;  // the words joined with single blanks
};

inline constexpr double kDefaultHeadlessKeySeconds = 90.0;

struct ParseResult {
    Config config;
    std::string error;  // empty when the command line is good
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

}  // namespace host
