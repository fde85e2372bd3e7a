// The CPU time the process has taken, for the opt-in timing records.
#pragma once
#include <cstdint>

// All threads together, in nanoseconds.
std::int64_t ProcessCpuNanos();
