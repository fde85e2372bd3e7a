#include "platform/vcl/LiveSchedule.h"

namespace {
// What is left for the exact sleep at most. Within it an event waits for
// the next tick, which no one notices; an event wait there would wake the
// process once more every tick for nothing, and on a 10 ms timer those
// wake-ups cost a sixth of its CPU time. Longer waits stop short of it by
// more than the event wait's own rounding (up to a millisecond).
constexpr std::int64_t kExactSleepSpan = 12 * kNanosPerMilli;
// Long waits are cut into pieces that an int of milliseconds holds.
constexpr std::int64_t kLongestEventWaitMs = 60'000;
}  // namespace

TWaitPlan PlanWait(std::int64_t Now, std::int64_t Due) {
  TWaitPlan plan;
  const std::int64_t left = Due - Now;
  if (left <= 0) return plan;
  const std::int64_t ms = (left - kExactSleepSpan) / kNanosPerMilli;
  if (ms >= 1)
    plan.EventWaitMs = static_cast<int>(ms < kLongestEventWaitMs ? ms : kLongestEventWaitMs);
  else
    plan.SleepToDue = true;
  return plan;
}
