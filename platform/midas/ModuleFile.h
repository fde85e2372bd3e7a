// Reading a module file that comes from outside: bounded, never blocking,
// regular files only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// No real module comes near this; anything larger is refused unread.
constexpr std::size_t kMaxModuleBytes = std::size_t{64} << 20;

// The whole of the regular file at Path, 1 to kMaxModuleBytes bytes long;
// false for anything else (missing, directory, FIFO, device, empty, huge,
// unreadable), with the reason in Why.
bool ReadModuleFile(const char* Path, std::vector<std::uint8_t>& Bytes, std::string& Why);

// False for an Extended Module whose file ends before the patterns,
// instruments and sample data its headers declare, or whose counts are out
// of range. Files of other formats pass: the decoder judges them.
bool ExtendedModuleComplete(const std::vector<std::uint8_t>& Bytes);
