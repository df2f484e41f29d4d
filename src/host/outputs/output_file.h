// The names of the files a run writes, and how one that was made is removed.
#pragma once

#include <string>

namespace host {

// The shot file name for a requested time: shot-MMMMMMM.png, integer milliseconds.
std::string shotFileName(double seconds, const char* kind = "shot");

// Removes an output file that was made for a run, if it is a plain file (never
// a device, a pipe or a link, such as /dev/stdout).
void removeOutputFile(const std::string& path);

// The descriptor an output's name stands for (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N), or -1 for any other name.
int givenDescriptor(const std::string& path);

// Opens an output for writing without emptying it, so that a run that fails
// before its show leaves the file as it was; `created` says whether this run
// made it. A descriptor, or -1 with errno. Opening a named pipe waits for its
// reader; a stop signal meanwhile gives EINTR. A name that stands for a
// descriptor gives a copy of it (EBADF when it is closed or read-only): the
// output goes where the shell pointed it, at its offset, and is never emptied.
int openOutputFile(const std::string& path, bool& created);

// Empties an output that is a plain file, as the show starts (a pipe or a
// device has nothing to empty): 0, or the errno.
int emptyOutputFile(int fd);

}  // namespace host
