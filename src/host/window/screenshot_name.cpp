/*
 * Formats the parts as zero-padded fields, largest unit first, so that names sort by the local
 * time given.
 */
#include "host/window/screenshot_name.h"

#include <cstdio>

namespace host {

std::string screenshotFileName(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    char name[64];
    std::snprintf(name, sizeof name, "oddball-%04d%02d%02d-%02d%02d%02d-%03d.png", year, month, day, hour, minute,
                  second, millisecond);
    return name;
}

}  // namespace host
