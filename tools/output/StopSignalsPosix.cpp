#include "StopSignals.h"

#include <signal.h>

#include <csignal>

namespace {
volatile std::sig_atomic_t gStopSignal = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void NoteStop(int Signal) {
  if (gStopSignal == 0) gStopSignal = Signal;
}
}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting call returns EINTR
  for (int s : kStopSignals) sigaction(s, &action, nullptr);
}

int StopSignal() { return gStopSignal; }

void HoldStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}
