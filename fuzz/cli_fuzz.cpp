// Any command line (the input's NUL-separated words): the parser never
// crashes, an error names the way to help, and an accepted line keeps the
// limits the show relies on (a tail DOS can pass, shot times that name a file).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "host/app/cli.h"
#include "host/outputs/shot_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size && args.size() <= 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    const host::ParseResult r = host::readCommandLine(args);
    if (!r.error.empty()) {
        if (r.error.find("--help") == std::string::npos) std::abort();
        return 0;
    }
    const host::Config& c = r.config;
    if (c.commandTail.size() > 126) std::abort();
    if (c.scale < 0 || c.scale > 16) std::abort();
    for (double s : c.shotSeconds) {
        if (!std::isfinite(s) || s < 0) std::abort();
        const std::string name = host::shotFileName(s);
        if (name.rfind("shot-", 0) != 0 || name.size() < 16 || name.substr(name.size() - 4) != ".png") std::abort();
    }
    if (c.keyAtSeconds && (!std::isfinite(*c.keyAtSeconds) || *c.keyAtSeconds < 0)) std::abort();
    return 0;
}
