// Stop requests on Windows come from the console: Ctrl+C (taken as SIGINT),
// Ctrl+Break (SIGBREAK), and the console closed, the user logging off or
// the system shutting down (all three SIGTERM). The handler runs on a
// thread of its own; it notes the request and cancels the write or open
// each listed thread of the tool may be waiting in (a full pipe, a busy
// named pipe), which then fails as if a signal had interrupted it.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "tools/output/StopSignals.h"

namespace {
std::atomic<int> gStopSignal{0};
std::atomic<bool> gHeld{false};

// The threads whose waits a request cancels; null marks a free place. The
// handler counts itself in while it uses them, so that a thread leaving
// the list can wait until its handle is no longer in use.
constexpr int kMaxThreads = 16;
std::atomic<HANDLE> gThreads[kMaxThreads];
std::atomic<int> gCancelling{0};

// The handler keeps cancelling until the tool holds the requests: a thread
// that looked for a stop just before it came may enter its wait at any
// time after a cancel found it busy elsewhere, however late a loaded
// machine lets it run.
constexpr DWORD kCancelEveryMilliseconds = 10;

int List(HANDLE Thread) {
  for (int k = 0; k < kMaxThreads; ++k) {
    HANDLE free = nullptr;
    if (gThreads[k].compare_exchange_strong(free, Thread)) return k;
  }
  return -1;  // more threads than places: this one's waits are not cancelled
}

void CancelWaits() {
  ++gCancelling;
  for (auto& t : gThreads) {
    const HANDLE thread = t.load();
    if (thread != nullptr) CancelSynchronousIo(thread);
  }
  --gCancelling;
}

BOOL WINAPI NoteStop(DWORD Event) {
  const int signal = Event == CTRL_C_EVENT       ? SIGINT
                     : Event == CTRL_BREAK_EVENT ? SIGBREAK
                                                 : SIGTERM;
  int none = 0;
  if (gStopSignal.compare_exchange_strong(none, signal))
    while (!gHeld) {
      CancelWaits();
      Sleep(kCancelEveryMilliseconds);
    }
  // For these three Windows ends the process as soon as the handler
  // returns: it waits here while the tool cleans up and exits.
  if (Event == CTRL_CLOSE_EVENT || Event == CTRL_LOGOFF_EVENT || Event == CTRL_SHUTDOWN_EVENT)
    Sleep(INFINITE);
  return TRUE;
}

HANDLE ThisThread() {
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  return self;
}
}  // namespace

void CatchStopSignals() {
  static TStopSignalThread first;
  // A program started in a process group of its own begins with Ctrl+C
  // ignored; a tool asked to stop must hear it.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(NoteStop, TRUE);
}

int StopSignal() { return gStopSignal; }

// A later request is noted by nobody and cancels nothing: the handler
// takes it and returns.
void HoldStopSignals() { gHeld = true; }

TStopSignalThread::TStopSignalThread() {
  const HANDLE self = ThisThread();
  slot_ = self != nullptr ? List(self) : -1;
  if (slot_ < 0 && self != nullptr) CloseHandle(self);
}

TStopSignalThread::~TStopSignalThread() {
  if (slot_ < 0) return;
  const HANDLE self = gThreads[slot_].exchange(nullptr);
  while (gCancelling.load() != 0) {
  }
  CloseHandle(self);
}
