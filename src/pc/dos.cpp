#include "pc/dos.h"

#include <algorithm>

namespace pc::dos {

bool loadProgram(Machine& m, std::string_view commandTail, std::span<const std::string> environment) {
    if (commandTail.size() > kMaxCommandTail) return false;

    // The environment block: whole entries only, leaving room for the final zero,
    // the string count word and the program's path.
    std::uint8_t* env = m.at(kEnvironmentSegment, 0);
    std::fill_n(env, kEnvironmentBytes, std::uint8_t{0});
    const std::size_t reserved = 1 + 2 + kProgramPath.size() + 1;
    std::size_t used = 0;
    for (const std::string& entry : environment) {
        if (entry.find('\0') != std::string::npos || entry.empty()) continue;
        if (used + entry.size() + 1 + reserved > kEnvironmentBytes) continue;
        std::copy(entry.begin(), entry.end(), env + used);
        used += entry.size();
        env[used++] = 0;
    }
    if (used == 0) env[used++] = 0;  // an empty block still ends in two zeros
    env[used++] = 0;
    env[used++] = 1;  // one string follows: the program's path
    env[used++] = 0;
    std::copy(kProgramPath.begin(), kProgramPath.end(), env + used);

    // The program segment prefix.
    std::uint8_t* psp = m.at(kPspSegment, 0);
    std::fill_n(psp, 256, std::uint8_t{0});
    psp[0] = 0xCD;  // INT 20h, the old way out
    psp[1] = 0x20;
    m.writeWord(FarPtr{2, kPspSegment}.linear(), 0xA000);  // first paragraph beyond the program
    m.writeWord(FarPtr{kEnvironmentWord, kPspSegment}.linear(), kEnvironmentSegment);
    psp[kTailLength] = static_cast<std::uint8_t>(commandTail.size());
    std::copy(commandTail.begin(), commandTail.end(), psp + kTailText);
    psp[kTailText + commandTail.size()] = '\r';
    return true;
}

void terminate(Machine& m, std::uint8_t returnCode) { m.terminate(returnCode); }

}  // namespace pc::dos
