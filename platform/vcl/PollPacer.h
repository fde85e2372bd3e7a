// Paces a run of message polls so that Count of them take Seconds, whatever
// one poll costs on this machine: a real queue poll is cheap, and a run of
// them as fast as they go would burn a core for a length of time that
// depends on the machine. The run is cut into batches (kPollBatchNanos); the
// clock is read once a batch, and a run ahead of its even share of the time
// waits. Times are nanoseconds of a monotonic clock.
#pragma once
#include <cstdint>

// How long a batch of polls lasts: the run wakes once a batch, and hears the
// display's news (a close request, an exposure) at that pace: well within
// the tenth of a second in which an answer still feels immediate, with a
// quarter of the wake-ups a 10 ms batch costs while nothing on the screen
// moves.
constexpr std::int64_t kPollBatchNanos = 40'000'000;

class TPollPacer {
 public:
  // Count polls over Seconds; a Count of 0 or less paces nothing.
  TPollPacer(std::int64_t Count, double Seconds);

  bool Paced() const { return count_ > 0; }
  // Whether this poll starts a batch (the last of the run counts as one),
  // and with it the time to read.
  bool StartsBatch() const {
    return count_ > 0 && (polls_ % batch_ == 0 || polls_ == count_ - 1);
  }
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
