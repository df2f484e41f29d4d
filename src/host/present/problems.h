// How the program tells the user what went wrong, and what it noticed.
//
// Every part of a run (the outputs, the window, the encoder) adds what went
// wrong to one list, a line each; the list is printed once, in one place, at
// the end of the run. A notice is a line the user should see at once (no
// audio device, a saved screenshot); it goes out through `notice`. Both carry
// the program's prefix, "oddball: ", which nothing else writes.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Problems {
public:
    void add(std::string line) { lines_.push_back(std::move(line)); }
    void add(const Problems& more) { lines_.insert(lines_.end(), more.lines_.begin(), more.lines_.end()); }
    bool empty() const { return lines_.empty(); }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// The lines one under the other, as a test failure shows them.
inline std::ostream& operator<<(std::ostream& out, const Problems& problems) {
    for (const std::string& line : problems.lines()) out << line << '\n';
    return out;
}

// One line on stderr, with the program's prefix; control bytes in it (a
// file name's newline or escape) are written as \\xNN.
void notice(std::string_view line);

// Each problem as a notice.
void printProblems(const Problems& problems);

// The error's text (EIO's for 0).
std::string errnoText(int error);
// ": " and the error's text, to end a problem's line.
std::string because(int error);

// Flushes what was printed on stdout: 0, or 1 with one line on stderr when it
// could not be written (closed, or a full disk).
int finishStandardOutput();

}  // namespace host
