// SIGINT, SIGTERM and SIGHUP asking a tool to stop (on Windows the
// console's Ctrl+C, Ctrl+Break and close, StopSignalsWindows.cpp): they only
// note the request, and interrupt whatever call is waiting (a full pipe, a
// FIFO with no reader yet), so the tool stops at once and cleans up in order.
#pragma once

// Installs the handlers, without SA_RESTART. The calling thread is the
// first of those the request is passed on to (see TStopSignalThread).
void CatchStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();
#if !defined(_WIN32)
// A descriptor that becomes readable when a stop is requested and stays so:
// a poll that takes it in ends then, even when the signal came just before
// the poll began. -1 until CatchStopSignals.
int StopSignalFd();
#endif
// Held from here on: a second request cannot cut the clean-up short. Only
// the calling thread holds them: call it once no other thread waits.
void HoldStopSignals();
// The exit code of a tool stopped by Signal: 128 + its number.
constexpr int StoppedExitCode(int Signal) { return 128 + Signal; }

// A thread of the tool that may wait on an output besides the first. The
// kernel hands a request to any one thread; the first request is passed on
// to every other thread listed here, so that each wait ends (on Windows the
// handler's own thread cancels the wait of each). A thread is listed while
// an object of this type lives on its own stack.
class TStopSignalThread {
 public:
  TStopSignalThread();
  ~TStopSignalThread();
  TStopSignalThread(const TStopSignalThread&) = delete;
  TStopSignalThread& operator=(const TStopSignalThread&) = delete;

 private:
  int slot_;
};
