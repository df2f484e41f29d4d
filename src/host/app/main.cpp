// oddball: the intro, in a window with sound or headless into files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/app/cli.h"
#include "host/app/headless.h"
#include "host/app/session_options.h"
#include "host/app/signals.h"
#include "host/app/version.h"
#include "host/app/window_loader.h"
#include "host/present/problems.h"

extern char** environ;

namespace {

// Descriptors 0, 1 and 2 are made open before any file is: started with one
// closed (`2>&-`), the first output opened would take its number, and the
// notes meant for the terminal would be written into it. A closed standard
// output gets /dev/null for reading only, so that printing to it still fails
// and says so.
void openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int null = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// The host process's environment as NAME=VALUE strings.
std::vector<std::string> hostEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return env;
}

}  // namespace

int main(int argc, char** argv) {
    openStandardDescriptors();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const host::ParseResult parsed = host::readCommandLine(args);
    if (!parsed.error.empty()) {
        host::notice(parsed.error);
        return 2;
    }
    const host::Config& config = parsed.config;
    if (config.help) {
        std::fputs(host::usageText().c_str(), stdout);
        return host::finishStandardOutput();
    }
    if (config.version) {
        std::fputs(host::versionText().c_str(), stdout);
        return host::finishStandardOutput();
    }
    host::catchStopSignals();
    const std::vector<std::string> environment = hostEnvironment();
    const host::Report r =
        config.headless ? host::playHeadless(config, environment) : host::playInWindow(config, environment);
    host::printProblems(r.problems);
    if (config.headless && !host::sessionOptions(config, environment).outputs.any())
        host::notice("nothing was written: a headless run writes only what --wav, --shot, --trace or --video asks for");
    return r.exitCode;
}
