/*
 * Integer division cuts virtual time to whole microseconds: 1,999,999,999,999 ps gives 1.999999,
 * not 2.000000.
 */
#include "host/session/seconds.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace host {

std::string formatSeconds(pc::Time t) {
    const std::uint64_t us = t / 1'000'000;  // picoseconds to microseconds
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64 ".%06" PRIu64, us / 1'000'000, us % 1'000'000);
    return text;
}

}  // namespace host
