/*
 * Blocks the end signals in the calling thread's mask, and turns a hang-up into SIGTERM.
 */
#include "platform/os/EndSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

void HoldEndSignals(bool Hold) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  // A signal that arrives while blocked stays pending and is delivered once unblocked.
  pthread_sigmask(Hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

namespace {
// SIGTERM is the one request SDL's handler takes as it is.
void HangUpAsTerminate(int) { kill(getpid(), SIGTERM); }
}  // namespace

void TakeHangUp(bool Take) {
  struct sigaction action {};
  sigaction(SIGHUP, nullptr, &action);
  // Replaces only the default action and removes only its own handler.
  if (Take ? action.sa_handler != SIG_DFL : action.sa_handler != HangUpAsTerminate) return;
  action.sa_handler = Take ? HangUpAsTerminate : SIG_DFL;
  sigaction(SIGHUP, &action, nullptr);
}
