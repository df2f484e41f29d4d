// The name of a screenshot the window saves.
#pragma once

#include <string>

namespace host {

// "oddball-YYYYMMDD-HHMMSS-mmm.png" for a local time given as its parts.
std::string screenshotFileName(int year, int month, int day, int hour, int minute, int second, int millisecond);

}  // namespace host
