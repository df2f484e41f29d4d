// oddball: the intro, in a window with sound or headless into files.
#include <cstdio>
#include <string>
#include <vector>

#include "host/cli.h"
#include "host/headless.h"
#include "host/problems.h"
#include "host/run.h"
#include "host/sdl_host.h"
#include "host/session.h"
#include "host/version.h"

// A bad command line exits with 2 before anything is run. Help and version go to standard output
// and end with the code of finishStandardOutput; help wins when both are asked for. Otherwise the
// run's own code is returned.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const host::ParseResult parsed = host::parseCommandLine(args);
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
    // Done before either kind of run begins, so that the handling is in place by the time outputs
    // are opened.
    host::catchStopSignals();
    const std::vector<std::string> environment = host::hostEnvironment();
    const host::Report r =
        config.headless ? host::runHeadless(config, environment) : host::runWindow(config, environment);
    host::printProblems(r.problems);
    // Only a notice: the exit code stays as the run gave it.
    if (config.headless && !host::sessionOptions(config, environment).outputs.any())
        host::notice("nothing was written: a headless run writes only what --wav, --shot, --trace or --video asks for");
    return r.exitCode;
}
