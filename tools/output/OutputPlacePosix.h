// What a POSIX system says of an output's name, kept from its resolution.
#pragma once
#include <cstdint>

struct TOutputPlace {
  std::uint64_t Dev = 0;  // the file's identity, or its folder's for a new file
  std::uint64_t Ino = 0;
  std::uint32_t Mode = 0;  // an existing file's, kept by its replacement
  std::uint32_t Uid = 0;
  std::uint32_t Gid = 0;
  int DirFd = -1;  // the folder the file is published in
};
