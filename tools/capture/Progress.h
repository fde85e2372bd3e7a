// Progress of a long capture on standard error: a bar with the share of
// ticks done, ticks a second and the time left when it is a terminal,
// nothing (the summary line only) otherwise.
#pragma once
#include <chrono>
#include <cstdint>

class TProgress {
 public:
  explicit TProgress(std::int64_t Total);
  void Update(std::int64_t Done);
  // Clears the bar so the summary line can follow.
  void Finish();

 private:
  void Draw(std::int64_t Done);
  std::int64_t total_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};
