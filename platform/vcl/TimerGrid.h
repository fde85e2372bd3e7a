// The armed timers of an application as the message loop runs them: each
// ticks on a fixed grid counted from the moment it was first seen armed, so
// the period does not drift with the time a frame takes; the points a long
// frame runs over are not made up one by one but folded into the single
// tick that follows it. The loop waits until the first of them falls due.
// Times are nanoseconds of the backend's monotonic clock.
#pragma once
#include <cstdint>
#include <vector>

constexpr std::int64_t kNanosPerMilli = 1'000'000;

// The first point Due + k * Interval, k >= 1, that lies after Now.
std::int64_t NextDueAfter(std::int64_t Due, std::int64_t Now, std::int64_t Interval);

class TApplication;
class TTimer;

class TTimerGrid {
 public:
  struct TSlot {
    TTimer* Timer;
    std::uint32_t Interval;  // milliseconds, as the timer had it when seen armed
    std::int64_t Due;        // nanoseconds of the loop's clock
  };

  // Follows the application's timers: one newly armed falls due one
  // interval after Now; one disarmed, given a new interval or gone is
  // forgotten.
  void Sync(const TApplication& App, std::int64_t Now);
  // The slot that falls due first; null when no timer is armed. Valid until
  // the next Sync.
  TSlot* Next();

  // The slot's tick is taken at Now: the slot moves on to its next point on
  // the grid before the handler runs, since the handler may free its timer.
  // Gives the time the tick fell due.
  static std::int64_t TakeTick(TSlot& Slot, std::int64_t Now);

 private:
  std::vector<TSlot> slots_;
};
