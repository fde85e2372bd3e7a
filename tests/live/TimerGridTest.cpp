// The message loop's timers: each on its own grid from the moment it is first
// seen armed, forgotten once disarmed, changed or freed.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/TimerGrid.h"

namespace {
constexpr std::int64_t kMs = kNanosPerMilli;

class TimerGrid : public ::testing::Test {
 protected:
  TimerGrid() { Application = &app; }
  ~TimerGrid() override { Application = nullptr; }

  std::unique_ptr<TTimer> Armed(std::uint32_t Interval) {
    auto t = std::make_unique<TTimer>(nullptr);
    t->Interval = Interval;
    t->OnTimer = [](TObject*) {};
    return t;
  }

  THeadlessBackend backend;
  TApplication app{backend};
  TTimerGrid grid;
};

TEST_F(TimerGrid, EachTimerFallsDueOneIntervalAfterItIsFirstSeen) {
  EXPECT_EQ(grid.Next(), nullptr);
  auto slow = Armed(30);
  grid.Sync(app, 100 * kMs);
  auto quick = Armed(10);
  grid.Sync(app, 105 * kMs);
  ASSERT_NE(grid.Next(), nullptr);
  EXPECT_EQ(grid.Next()->Timer, quick.get());
  EXPECT_EQ(grid.Next()->Due, 115 * kMs);
  // Seen again: its grid is not moved.
  grid.Sync(app, 114 * kMs);
  EXPECT_EQ(grid.Next()->Due, 115 * kMs);

  // Taken 3 ms late: the next point of the same grid.
  EXPECT_EQ(TTimerGrid::TakeTick(*grid.Next(), 118 * kMs), 115 * kMs);
  grid.Sync(app, 118 * kMs);
  EXPECT_EQ(grid.Next()->Due, 125 * kMs);
  EXPECT_EQ(TTimerGrid::TakeTick(*grid.Next(), 125 * kMs), 125 * kMs);
  EXPECT_EQ(grid.Next()->Timer, slow.get());  // 130 before 135
}

TEST_F(TimerGrid, ATimerDisarmedChangedOrFreedIsForgotten) {
  struct TCase {
    const char* name;
    void (*change)(std::unique_ptr<TTimer>&);
    bool rejoins;  // armed again at the next look: a new grid from then
  } const cases[] = {
      {"disabled", [](std::unique_ptr<TTimer>& t) { t->Enabled = false; }, false},
      {"its handler removed", [](std::unique_ptr<TTimer>& t) { t->OnTimer = nullptr; }, false},
      {"freed", [](std::unique_ptr<TTimer>& t) { t.reset(); }, false},
      {"a new interval", [](std::unique_ptr<TTimer>& t) { t->Interval = 20; }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTimerGrid fresh;
    auto t = Armed(10);
    fresh.Sync(app, 0);
    c.change(t);
    fresh.Sync(app, 7 * kMs);
    if (c.rejoins) {
      ASSERT_NE(fresh.Next(), nullptr);
      EXPECT_EQ(fresh.Next()->Due, 27 * kMs);
    } else {
      EXPECT_EQ(fresh.Next(), nullptr);
    }
  }
}
}  // namespace
