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

int openOutputFile(const std::string& path, bool& created) {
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
