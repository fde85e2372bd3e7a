// The live loop's tick schedule: a fixed grid from the first due time, late
// ticks folded into one, and waits that never overshoot the due time.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/os/ExactSleep.h"
#include "platform/vcl/LiveSchedule.h"
#include "platform/vcl/PollPacer.h"
#include "show/StageScript.h"

namespace {
constexpr std::int64_t kMs = kNanosPerMilli;
constexpr std::int64_t kUs = 1000;

TEST(LiveSchedule, NextDueStaysOnTheGridAndSkipsWhatWasMissed) {
  struct {
    std::int64_t Due, Now, Next;
  } const cases[] = {
      {100 * kMs, 100 * kMs, 110 * kMs},          // on time
      {100 * kMs, 100 * kMs + 300 * kUs, 110 * kMs},  // a little late: same grid
      {100 * kMs, 109 * kMs, 110 * kMs},
      {100 * kMs, 110 * kMs, 120 * kMs},  // exactly one interval late: that point is taken now
      {100 * kMs, 135 * kMs, 140 * kMs},  // three points missed: one tick, back on the grid
      {100 * kMs, 100 * kMs + 10 * 60'000 * kMs + 1, 100 * kMs + 10 * 60'000 * kMs + 10 * kMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Now - c.Due) + " ns late");
    const std::int64_t next = NextDueAfter(c.Due, c.Now, 10 * kMs);
    EXPECT_EQ(next, c.Next);
    EXPECT_GT(next, c.Now);
    EXPECT_EQ((next - c.Due) % (10 * kMs), 0);
  }
}

TEST(LiveSchedule, WaitsStopShortAndSleepTheRestExactly) {
  struct {
    std::int64_t Left;
    int EventWaitMs;
    bool SleepToDue;
  } const cases[] = {
      {60 * kMs, 48, false},
      {13 * kMs, 1, false},
      {13 * kMs - 1, 0, true},  // no whole millisecond fits before the sleep
      {10 * kMs, 0, true},      // a whole 10 ms period is slept in one go
      {1, 0, true},
      {0, 0, false},  // due: no wait at all
      {-5 * kMs, 0, false},
      {std::int64_t{1} << 50, 60'000, false},  // cut into pieces
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Left) + " ns left");
    const std::int64_t now = 7 * kMs;
    const TWaitPlan plan = PlanWait(now, now + c.Left);
    EXPECT_EQ(plan.EventWaitMs, c.EventWaitMs);
    EXPECT_EQ(plan.SleepToDue, c.SleepToDue);
    // An event wait, even a millisecond late, ends before the due time.
    if (plan.EventWaitMs > 0) {
      EXPECT_LT((plan.EventWaitMs + 1) * kMs, c.Left);
    }
  }
}
// A run of polls paced to a fixed length: however cheap a poll is, the run
// takes its length, waking once a batch; polls slower than their share
// are never held back.
TEST(PollPacer, ARunOfPollsTakesItsLengthOnAnyMachine) {
  // The closing picture's run; a wake a batch, and each poll's share of it.
  constexpr std::int64_t kPolls = kClosingDrainPolls;
  constexpr double kSeconds = kClosingPictureSeconds;
  constexpr std::int64_t kWakes = static_cast<std::int64_t>(kSeconds * 1e9 / kPollBatchNanos);
  constexpr double kShareNanos = kSeconds * 1e9 / kPolls;
  struct TCase {
    const char* name;
    std::int64_t pollNanos;  // what one poll costs
    double seconds;          // the run's length
    std::int64_t waits;      // how many times it waits; -1: any
  };
  const TCase cases[] = {
      {"a quick poll", 100, kSeconds, kWakes},
      {"a poll slower than its share", 33'000, kPolls * 33'000 / 1e9, 0},  // never held back
      {"a poll near its share", static_cast<std::int64_t>(0.9 * kShareNanos), kSeconds, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPollPacer pacer(kPolls, kSeconds);
    std::int64_t now = 5 * kMs, waits = 0;
    const std::int64_t start = now;
    for (std::int64_t k = 0; k < kPolls; ++k) {
      const std::int64_t wait = pacer.BeforePoll(now);
      if (wait > 0) {
        EXPECT_TRUE(pacer.Polls() == 1 || (pacer.Polls() - 1) % (kPolls / kWakes) == 0) << "poll " << k;
        ++waits;
        now += wait;
      }
      now += c.pollNanos;
    }
    EXPECT_NEAR((now - start) / 1e9, c.seconds, c.seconds * 0.01);
    if (c.waits >= 0) {
      EXPECT_NEAR(waits, c.waits, c.waits > 0 ? 2 : 0);
    }
  }
  TPollPacer none(0, 4.0);
  EXPECT_EQ(none.BeforePoll(0), 0);
}
// The sleep that ends each wait for a tick never returns before its time,
// for a due time a few microseconds off or a few milliseconds off, so no
// tick starts early. (The C++ library's own sleep_until returns early most
// of the time on Windows, by up to a millisecond.)
TEST(LiveSchedule, TheSleepToATickNeverEndsEarly) {
  using TClock = std::chrono::steady_clock;
  int early = 0;
  std::chrono::nanoseconds worst{0};
  for (int k = 0; k < 200; ++k) {
    const TClock::time_point due = TClock::now() + std::chrono::microseconds(37 * k % 3000 + 1);
    SleepUntil(due);
    const auto now = TClock::now();
    if (now < due) {
      ++early;
      worst = std::max(worst, std::chrono::nanoseconds(due - now));
    }
  }
  EXPECT_EQ(early, 0) << "by up to " << worst.count() << " ns";
}
}  // namespace
