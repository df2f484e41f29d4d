#include "host/present/problems.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace host {

void notice(std::string_view line) {
    // Control bytes (a newline or an escape in a file's name) are shown, not
    // sent to the terminal: one notice is one line, and prints only text.
    std::string shown;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    std::fprintf(stderr, "oddball: %s\n", shown.c_str());
}

void printProblems(const Problems& problems) {
    for (const std::string& line : problems.lines()) notice(line);
}

std::string errnoText(int error) { return std::strerror(error != 0 ? error : EIO); }

std::string because(int error) { return ": " + errnoText(error); }

int finishStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    notice("cannot write to the standard output" + because(errno));
    return 1;
}

}  // namespace host
