#include "tools/output/StopSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {
volatile std::sig_atomic_t gStopSignal = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The threads a request is passed on to; 0 marks a free place. Handlers that
// are passing one on are counted, so that a thread leaving the list can wait
// until no handler still holds its id.
constexpr int kMaxThreads = 16;
std::atomic<pthread_t> gThreads[kMaxThreads];
std::atomic<int> gPassing{0};
std::atomic<int> gTaken{0};  // the first request is passed on once
// The pipe whose read end StopSignalFd gives; a byte is written once.
int gStopPipe[2] = {-1, -1};

int List(pthread_t Self) {
  for (int k = 0; k < kMaxThreads; ++k) {
    pthread_t free = 0;
    if (gThreads[k].compare_exchange_strong(free, Self)) return k;
  }
  return -1;  // more threads than places: this one is not woken
}

void NoteStop(int Signal) {
  if (gStopSignal == 0) gStopSignal = Signal;
  if (gTaken.exchange(1) != 0) return;
  if (gStopPipe[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    if (write(gStopPipe[1], &byte, 1) < 0) {
    }
    errno = saved;
  }
  ++gPassing;
  const pthread_t self = pthread_self();
  for (auto& t : gThreads) {
    const pthread_t other = t.load();
    if (other != 0 && !pthread_equal(other, self)) pthread_kill(other, Signal);
  }
  --gPassing;
}
}  // namespace

void CatchStopSignals() {
  static_assert(std::atomic<pthread_t>::is_always_lock_free);
  if (gStopPipe[0] < 0 && pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) gStopPipe[0] = gStopPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting call returns EINTR
  for (int s : kStopSignals) sigaction(s, &action, nullptr);
  static TStopSignalThread first;
}

int StopSignal() { return gStopSignal; }

int StopSignalFd() { return gStopPipe[0]; }

void HoldStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TStopSignalThread::TStopSignalThread() : slot_(List(pthread_self())) {}

TStopSignalThread::~TStopSignalThread() {
  if (slot_ < 0) return;
  gThreads[slot_].store(0);
  while (gPassing.load() != 0) {
  }
}
