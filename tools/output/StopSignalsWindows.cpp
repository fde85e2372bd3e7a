// Stop requests on Windows come from the console: Ctrl+C (taken as SIGINT),
// Ctrl+Break (SIGBREAK), and the console closed, the user logging off or
// the system shutting down (all three SIGTERM). The handler runs on a
// thread of its own; it notes the request and cancels the write or open
// the tool's thread may be waiting in (a full pipe, a busy named pipe),
// which then fails as if a signal had interrupted it.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "StopSignals.h"

namespace {
std::atomic<int> gStopSignal{0};
std::atomic<bool> gHeld{false};
HANDLE gToolThread = nullptr;

// How long the handler keeps cancelling: the tool's thread may enter a
// wait just after a first cancel found it busy elsewhere.
constexpr int kCancelRounds = 100;
constexpr DWORD kCancelEveryMilliseconds = 10;

BOOL WINAPI NoteStop(DWORD Event) {
  const int signal = Event == CTRL_C_EVENT       ? SIGINT
                     : Event == CTRL_BREAK_EVENT ? SIGBREAK
                                                 : SIGTERM;
  int none = 0;
  if (gStopSignal.compare_exchange_strong(none, signal))
    for (int k = 0; k < kCancelRounds && !gHeld; ++k) {
      CancelSynchronousIo(gToolThread);
      Sleep(kCancelEveryMilliseconds);
    }
  // For these three Windows ends the process as soon as the handler
  // returns: it waits here while the tool cleans up and exits.
  if (Event == CTRL_CLOSE_EVENT || Event == CTRL_LOGOFF_EVENT || Event == CTRL_SHUTDOWN_EVENT)
    Sleep(INFINITE);
  return TRUE;
}
}  // namespace

void CatchStopSignals() {
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &gToolThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  // A program started in a process group of its own begins with Ctrl+C
  // ignored; a tool asked to stop must hear it.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(NoteStop, TRUE);
}

int StopSignal() { return gStopSignal; }

// A later request is noted by nobody and cancels nothing: the handler
// takes it and returns.
void HoldStopSignals() { gHeld = true; }
