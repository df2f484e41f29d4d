// The names of the files a run writes, and how one that was made is removed.
#pragma once

#include <string>

namespace host {

// The shot file name for a requested time: shot-MMMMMMM.png, integer milliseconds.
std::string shotFileName(double seconds);

// Removes an output file that was made for a run, if it is a plain file (never
// a device, a pipe or a link, such as /dev/stdout).
void removeOutputFile(const std::string& path);

}  // namespace host
