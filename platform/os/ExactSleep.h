// A sleep that never ends early, for waits to the exact moment of a tick.
// One file for each system.
#pragma once
#include <chrono>

// Sleeps until Due and never returns before it.
void SleepUntil(std::chrono::steady_clock::time_point Due);
