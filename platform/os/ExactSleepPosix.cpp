#include "platform/os/ExactSleep.h"

#include <thread>

// The C++ library sleeps here with nanosleep, which ends no earlier than
// asked and is taken up again after a signal interrupts it.
void SleepUntil(std::chrono::steady_clock::time_point Due) { std::this_thread::sleep_until(Due); }
