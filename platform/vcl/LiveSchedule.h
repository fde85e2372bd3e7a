// How the live window waits for a moment: in an event wait, which counts
// whole milliseconds and may wake up to a millisecond late, then in an exact
// sleep for the rest. Times are nanoseconds of a monotonic clock.
#pragma once
#include <cstdint>

#include "platform/vcl/TimerGrid.h"

// The last 12 ms before the moment are slept exactly; a longer wait waits
// for events until then, which the exact sleep absorbs.
struct TWaitPlan {
  int EventWaitMs = 0;     // > 0: wait this long for an event, then plan again
  bool SleepToDue = false;  // no event wait fits: sleep until the due time
};
TWaitPlan PlanWait(std::int64_t Now, std::int64_t Due);
