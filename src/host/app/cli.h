// The command line: the options by the one option table (present/options.h),
// the words for the DOS command tail, and what only the program checks: two
// outputs that would write one file, and a tail that DOS can pass.
#pragma once

#include <string>
#include <vector>

#include "host/present/options.h"

namespace host {

inline constexpr double kDefaultHeadlessKeySeconds = 90.0;

struct ParseResult {
    Config config;
    std::string error;  // empty when the command line is good
};

ParseResult readCommandLine(const std::vector<std::string>& args);
std::string usageText();

}  // namespace host
