/*
 * Names shot files by their time and removes output files.
 */
#include "host/output_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace host {

std::string shotFileName(double seconds) {
    char name[40];
    // The small addend offsets floating-point error: 1.005 * 1000 comes out just under 1005, yet
    // must give 1005.
    const auto ms = static_cast<unsigned long long>(std::floor(seconds * 1000.0 + 1e-6));
    std::snprintf(name, sizeof name, "shot-%07llu.png", ms);
    return name;
}

void removeOutputFile(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
}

}  // namespace host
