// Preloaded (LD_PRELOAD) into a run by the shell tests: the output named by
// ODDBALL_FAIL_CLOSE fails only when it is closed, as a full disk or a lost
// network file system may report it no sooner. The name is what
// /proc/self/fd shows for the output's descriptor: a path, or "pipe:" for
// any pipe. ODDBALL_FAIL_AT says how:
//   flush  the last flush fails (ENOSPC): what is still buffered is lost;
//   close  everything is written, and the close itself fails (EIO).
#include <dlfcn.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isTheFailingOutput(int fd) {
    const char* name = std::getenv("ODDBALL_FAIL_CLOSE");
    if (!name || !*name || fd < 0) return false;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    return std::strncmp(target, name, std::strlen(name)) == 0;
}

}  // namespace

extern "C" int fclose(FILE* file) {
    using Fclose = int (*)(FILE*);
    static const auto real = reinterpret_cast<Fclose>(dlsym(RTLD_NEXT, "fclose"));
    if (!file || !isTheFailingOutput(fileno(file))) return real(file);
    const char* at = std::getenv("ODDBALL_FAIL_AT");
    const bool lastFlush = !at || std::strcmp(at, "close") != 0;
    if (lastFlush) __fpurge(file);  // the buffered bytes never reach the output
    real(file);
    errno = lastFlush ? ENOSPC : EIO;
    return EOF;
}
