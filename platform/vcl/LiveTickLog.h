// An opt-in record of the live loop's timing, for measuring the tick period
// and the CPU time the show takes: only when ORB_TICK_LOG names a file is
// anything written. One line per tick: its number, when it fell due, when it
// started and ended (nanoseconds since the loop began) and the process's CPU
// time at its start and end; at the end one line on the message polls made
// (the closing drain).
#pragma once
#include <cstdint>
#include <cstdio>

constexpr const char* kTickLogVariable = "ORB_TICK_LOG";

class TTickLog {
 public:
  TTickLog();  // opens the file ORB_TICK_LOG names, if it is set
  ~TTickLog();
  TTickLog(const TTickLog&) = delete;
  TTickLog& operator=(const TTickLog&) = delete;

  bool On() const { return file_ != nullptr; }
  void Tick(std::int64_t Due, std::int64_t Start, std::int64_t End,
            std::int64_t CpuAtStart);
  void Poll(std::int64_t Now);
  // Before anything that may fork: a child must find nothing buffered to
  // write a second time.
  void Flush();

 private:
  std::FILE* file_ = nullptr;
  std::int64_t ticks_ = 0;
  std::int64_t polls_ = 0, firstPoll_ = 0, lastPoll_ = 0;
};

// The process's CPU time, all threads, in nanoseconds.
std::int64_t ProcessCpuNanos();
