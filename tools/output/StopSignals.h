// SIGINT, SIGTERM and SIGHUP asking a tool to stop: they only note the
// request, and interrupt whatever call is waiting (a full pipe, a FIFO with
// no reader yet), so the tool stops at once and cleans up in order.
#pragma once

// Installs the handlers, without SA_RESTART.
void CatchStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();
// Held from here on: a second request cannot cut the clean-up short.
void HoldStopSignals();
// The exit code of a tool stopped by Signal: 128 + its number.
constexpr int StoppedExitCode(int Signal) { return 128 + Signal; }
