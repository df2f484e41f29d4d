// DOS as the show meets it: the program segment prefix with the command tail,
// the environment block, and termination with a return code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace pc::dos {

inline constexpr std::uint16_t kEnvironmentSegment = 0x0070;
inline constexpr std::size_t kEnvironmentBytes = 32768;  // DOS's own limit
inline constexpr std::uint16_t kPspSegment = 0x0870;  // right behind the environment
inline constexpr std::uint16_t kProgramSegment = kPspSegment + 0x10;
inline constexpr std::size_t kMaxCommandTail = 126;
inline constexpr std::uint16_t kTailLength = 0x80;
inline constexpr std::uint16_t kTailText = 0x81;
inline constexpr std::uint16_t kEnvironmentWord = 0x2C;
inline constexpr std::string_view kProgramPath = "C:\\ODDBALL.EXE";

// Builds the PSP (command tail at 80h: length, characters, carriage return;
// the environment's paragraph in the word at 2Ch) and the environment block
// (NAME=VALUE strings, each zero-terminated, a second zero at the end, then
// the program's path as DOS 3 and later put it). Entries that would not fit in
// 32 KiB are left out. Returns false when the tail is longer than 126
// characters, which DOS cannot pass.
bool loadProgram(Machine&, std::string_view commandTail, std::span<const std::string> environment);

// INT 21h, AH = 4Ch.
void terminate(Machine&, std::uint8_t returnCode);

}  // namespace pc::dos
