#include "host/outputs/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "host/present/problems.h"

namespace host {
namespace {

// A descriptor, or -1 with errno; `created` says whether this open made the file.
int openWithoutEmptying(const std::string& path, bool& created) {
    created = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    created = false;
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    created = true;  // a link to a file that does not exist yet
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

// A copy of a descriptor the program was given, its offset and its append
// mode shared; -1 with EBADF when it is closed or open only for reading (as
// the program's own stand-in for a closed standard output is).
int copyGiven(int given) {
    const int flags = fcntl(given, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return fcntl(given, F_DUPFD_CLOEXEC, 3);
}

// A plain file is locked for writing while a run writes it (a record lock on
// the whole file, which goes with the process however it ends), so that a
// second run that would write it fails at its start rather than mixing its
// output into the first's. False with EBUSY when another run holds it.
bool lockForWriting(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) == 0) return true;
    if (errno == EACCES || errno == EAGAIN) errno = EBUSY;
    return false;
}

}  // namespace

std::string whyNotOpened(const std::string& path, int error) {
    if (error != EBUSY) return because(error);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool found = fd >= 0 && fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK && lock.l_pid > 0;
    if (fd >= 0) ::close(fd);  // (this process holds no lock on it to lose)
    return ": another run is writing it" + (found ? " (process " + std::to_string(lock.l_pid) + ")" : std::string());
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

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
}

bool OutputFile::open() {
    const int given = givenDescriptor(path_);
    given_ = given >= 0;
    created_ = false;
    const int fd = given_ ? copyGiven(given) : openWithoutEmptying(path_, created_);
    if (fd < 0) return false;
    struct stat st {};
    plain_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (plain_ && !given_ && !lockForWriting(fd)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    stream_ = fdopen(fd, "w");
    if (!stream_) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    return true;
}

int OutputFile::begin() {
    if (begun_ || !stream_ || given_) return 0;
    begun_ = true;
    struct stat st {};
    if (fstat(fileno(stream_), &st) != 0) return errno;
    if (S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(fileno(stream_), 0) != 0) return errno;
    return 0;
}

int OutputFile::close() {
    if (!stream_) return 0;
    errno = 0;
    const int failed = std::fclose(stream_) != 0 ? (errno != 0 ? errno : EIO) : 0;
    stream_ = nullptr;
    return failed;
}

void OutputFile::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!created_) return;
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path_.c_str());
}

}  // namespace host
