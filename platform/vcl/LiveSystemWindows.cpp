#include <windows.h>

#include "platform/vcl/LiveSystem.h"

void HoldEndSignals(bool) {}
void TakeHangUp(bool) {}

// Windows always has its desktop.
bool ChooseDisplay(std::string&, std::string&) { return true; }

bool ForeignWindowExists(unsigned long Id) {
  return IsWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(Id))) != 0;
}

namespace {
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

using TClock = std::chrono::steady_clock;
using TTimerUnits = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;

// A high-resolution waitable timer (Windows 10 1803 and later) ends its wait
// within a fraction of a millisecond of the time asked; where there is none,
// an ordinary one ends it on a tick of the system timer, which SDL runs at
// 1 ms while it is in use.
struct TWaitTimer {
  HANDLE Handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                         TIMER_ALL_ACCESS);
  TWaitTimer() {
    if (Handle == nullptr) Handle = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  }
  ~TWaitTimer() {
    if (Handle != nullptr) CloseHandle(Handle);
  }
};
}  // namespace

// The C++ library's sleep_until returns up to a millisecond early here, most
// of the time: whatever ends a wait, the clock says whether it is over.
void SleepUntil(TClock::time_point Due) {
  thread_local TWaitTimer timer;
  for (TClock::time_point now = TClock::now(); now < Due; now = TClock::now()) {
    LARGE_INTEGER when;
    when.QuadPart = -std::chrono::ceil<TTimerUnits>(Due - now).count();  // negative: from now
    if (timer.Handle != nullptr && SetWaitableTimer(timer.Handle, &when, 0, nullptr, nullptr, FALSE))
      WaitForSingleObject(timer.Handle, INFINITE);
    else
      Sleep(0);
  }
}
