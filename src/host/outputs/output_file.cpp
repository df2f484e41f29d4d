#include "host/outputs/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace host {

std::string shotFileName(double seconds, const char* kind) {
    char name[64];
    const auto ms = static_cast<unsigned long long>(std::floor(seconds * 1000.0 + 1e-6));
    std::snprintf(name, sizeof name, "%.16s-%07llu.png", kind, ms);
    return name;
}

void removeOutputFile(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
}

int givenDescriptor(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        long n = 0;
        for (std::size_t i = prefix.size(); i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9' || n > 1'000'000) return -1;
            n = n * 10 + (path[i] - '0');
        }
        return static_cast<int>(n);
    }
    return -1;
}

int openOutputFile(const std::string& path, bool& created) {
    if (const int given = givenDescriptor(path); given >= 0) {
        // The descriptor itself, as the shell set it up: its offset and its
        // append mode shared, nothing emptied. One that is closed (or open
        // only for reading, as the program's own stand-in for a closed
        // standard output is) cannot take the output.
        created = false;
        const int flags = fcntl(given, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return -1;
        }
        return fcntl(given, F_DUPFD_CLOEXEC, 3);
    }
    created = true;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    created = false;
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    created = true;  // a link to a file that does not exist yet
    return open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

int emptyOutputFile(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    if (S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(fd, 0) != 0) return errno;
    return 0;
}

}  // namespace host
