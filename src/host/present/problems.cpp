#include "host/present/problems.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

void notice(std::string_view line) {
    std::fprintf(stderr, "oddball: %.*s\n", static_cast<int>(line.size()), line.data());
}

void printProblems(const Problems& problems) {
    for (const std::string& line : problems.lines()) notice(line);
}

std::string because(int error) { return std::string(": ") + std::strerror(error != 0 ? error : EIO); }

int finishStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    notice("cannot write to the standard output" + because(errno));
    return 1;
}

}  // namespace host
