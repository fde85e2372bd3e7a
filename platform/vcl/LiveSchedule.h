// When the live message loop dispatches a timer's ticks and how it sleeps in
// between. Ticks fall due on a fixed grid counted from the moment the timer
// was first seen armed, so the period does not drift with the time a frame
// takes; the points a long frame runs over are not made up one by one but
// folded into the single tick that follows it. Times are nanoseconds of a
// monotonic clock.
#pragma once
#include <cstdint>

constexpr std::int64_t kNanosPerMilli = 1'000'000;

// The first point Due + k * Interval, k >= 1, that lies after Now.
std::int64_t NextDueAfter(std::int64_t Due, std::int64_t Now,
                          std::int64_t Interval);

// The last 12 ms before a tick are slept exactly; a longer wait waits for
// events until then. The event wait counts whole milliseconds and may wake up
// to a millisecond late, which the exact sleep absorbs.
struct TWaitPlan {
  int EventWaitMs = 0;     // > 0: wait this long for an event, then plan again
  bool SleepToDue = false;  // no event wait fits: sleep until the due time
};
TWaitPlan PlanWait(std::int64_t Now, std::int64_t Due);
