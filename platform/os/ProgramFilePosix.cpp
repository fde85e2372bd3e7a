// Where the running program's file is: Linux says it through /proc/self/exe.
#include <unistd.h>

#include <vector>

#include "platform/os/ProgramFile.h"

std::string ProgramFilePath() {
#if defined(__linux__)
  // readlink does not say when it cut the path short, so the buffer grows
  // until what it returns leaves room to spare.
  for (std::size_t size = 256; size <= 65536; size *= 4) {
    std::vector<char> buffer(size);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
  }
#endif
  return {};
}
