/*
 * Builds a machine on the host, with a card when a port is given, loads the program and runs it
 * until it returns or powers off. The result carries how it ended and the virtual time reached.
 */
#include "host/run.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "pc/dos.h"
#include "pc/gf1.h"
#include "pc/machine.h"
#include "show/show.h"

extern char** environ;

namespace host {

RunResult runShow(pc::Host& host, const RunSetup& setup) {
    auto machine = std::make_unique<pc::Machine>(host);
    std::unique_ptr<pc::Gf1> card;
    if (setup.cardPort) {
        card = std::make_unique<pc::Gf1>(*setup.cardPort);
        machine->attach(*card);
        machine->attachAudio(*card);
    }
    pc::dos::loadProgram(*machine, setup.commandTail, setup.environment);
    if (setup.keyAtSeconds) machine->scheduleKeyPress(pc::secondsToTime(*setup.keyAtSeconds));
    RunResult r;
    try {
        r.exitCode = show::runProgram(*machine);
    } catch (const pc::PowerOff&) {
        // A power-off arrives as an exception, so exitCode keeps its default here.
        r.poweredOff = true;
        machine->flushAudio();
    }
    r.endTime = machine->now();
    return r;
}

std::vector<std::string> hostEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return env;
}

std::string formatSeconds(pc::Time t) {
    // Both divisions cut off rather than round: 1,500,000,900,000 ps is 1,500,000 us, printed as
    // 1.500000.
    const std::uint64_t us = t / 1'000'000;  // picoseconds to microseconds
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64 ".%06" PRIu64, us / 1'000'000, us % 1'000'000);
    return text;
}

}  // namespace host
