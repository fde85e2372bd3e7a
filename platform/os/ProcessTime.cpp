#include "platform/os/ProcessTime.h"

#include <ctime>

// Both systems' C libraries have it: glibc, and mingw-w64's winpthreads.
std::int64_t ProcessCpuNanos() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
