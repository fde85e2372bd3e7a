/*
 * Counts the processors in the affinity mask, through the Windows call or sched_getaffinity, and
 * turns a failed call into 0.
 */
#include "tools/capture/Cores.h"

#if defined(_WIN32)
#include <windows.h>

#include <bit>

int UsableCores() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  return std::popcount(static_cast<unsigned long long>(process));
}
#else
#include <sched.h>

int UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 0;
  return CPU_COUNT(&cores);
}
#endif
