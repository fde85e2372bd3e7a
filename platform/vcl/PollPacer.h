// Paces a run of message polls so that Count of them take Seconds, whatever
// one poll costs on this machine: a real queue poll is cheap, and a run of
// them as fast as they go would burn a core for a length of time that
// depends on the machine. The run is cut into batches of about 10 ms; the
// clock is read once a batch, and a run ahead of its even share of the time
// waits. Times are nanoseconds of a monotonic clock.
#pragma once
#include <cstdint>

class TPollPacer {
 public:
  // Count polls over Seconds; a Count of 0 or less paces nothing.
  TPollPacer(std::int64_t Count, double Seconds);

  bool Paced() const { return count_ > 0; }
  // Whether this poll starts a batch, and with it the time to read.
  bool StartsBatch() const { return count_ > 0 && polls_ % batch_ == 0; }
  // Called before each poll; Now is read only when StartsBatch(). Gives
  // how long to wait before polling (0: poll at once). The first poll
  // starts the run.
  std::int64_t BeforePoll(std::int64_t Now);
  std::int64_t Polls() const { return polls_; }

 private:
  std::int64_t count_;
  std::int64_t nanos_;   // the whole run
  std::int64_t batch_;   // polls a batch
  std::int64_t start_ = 0;
  std::int64_t polls_ = 0;
};
