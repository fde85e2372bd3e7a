// The one message loop, on a backend whose clock and events are scripted:
// ticks on the timer's grid with late ones folded, events heard between
// ticks, the show's own paced polls that throw messages away but end on a
// request to quit, and a program run over and over until it is asked to end.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "platform/vcl/Backend.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/System.h"

namespace {
constexpr std::int64_t kMs = kNanosPerMilli;

struct TScripted {
  std::int64_t At;
  TWindowEvent Event;
};

// A virtual clock that waits move on, and events that arrive at set moments.
class TScriptBackend final : public TBackend {
 public:
  std::deque<TScripted> Script;  // in order of time
  std::vector<std::int64_t> TickStarts;
  std::int64_t TickLimit = 100;
  int WaitsCutByEvents = 0;

  void CreateWindow(const TWindowDesc&) override {}
  void ShowWindow() override {}
  void HideWindow() override {}
  void DestroyWindow() override {}
  void PaintWindow(TBitmap*, TColor) override {}
  void ShowErrorReport(const std::string&, const std::string&) override {}

  std::int64_t Now() override { return now_; }
  TWaitEnd WaitUntil(std::int64_t Due, bool Events) override {
    const bool eventFirst = !Script.empty() && Script.front().At < Due;
    if (Events && (eventFirst || !queue_.empty())) {
      if (queue_.empty()) now_ = std::max(now_, Script.front().At);
      ++WaitsCutByEvents;
      return TWaitEnd::Event;
    }
    if (Due == kNever) return TWaitEnd::Never;
    now_ = std::max(now_, Due);
    return TWaitEnd::Due;
  }
  bool PollEvent(TWindowEvent& Event, bool Fetch) override {
    while (Fetch && !Script.empty() && Script.front().At <= now_) {
      queue_.push_back(Script.front().Event);
      Script.pop_front();
    }
    if (queue_.empty()) return false;
    Event = queue_.front();
    queue_.pop_front();
    return true;
  }
  bool TickStarting(std::int64_t Number) override {
    if (Number > TickLimit) return false;
    TickStarts.push_back(now_);
    return true;
  }

  // A frame's work.
  void Spend(std::int64_t Nanos) { now_ += Nanos; }

 private:
  std::int64_t now_ = 0;
  std::deque<TWindowEvent> queue_;
};

class MessageLoop : public ::testing::Test {
 protected:
  explicit MessageLoop(const TPollPace& Pace = {}) : app(backend, Pace) { Application = &app; }
  ~MessageLoop() override { Application = nullptr; }

  // A 10 ms timer whose ticks take FrameNanos(number).
  void Arm(std::int64_t (*FrameNanos)(std::int64_t)) {
    timer = std::make_unique<TTimer>(nullptr);
    timer->Interval = 10;
    timer->OnTimer = [this, FrameNanos](TObject*) {
      backend.Spend(FrameNanos(static_cast<std::int64_t>(backend.TickStarts.size())));
    };
  }

  TScriptBackend backend;
  TApplication app;
  std::unique_ptr<TTimer> timer;
};

TEST_F(MessageLoop, TicksKeepToTheGridAndALongFrameIsFoldedIntoOneTick) {
  backend.TickLimit = 6;
  // The third frame takes 25 ms: the points at 40 and 50 ms pass under it
  // and make one tick at once, then the grid goes on.
  Arm([](std::int64_t n) { return n == 3 ? 25 * kMs : 3 * kMs; });
  app.MessageLoop().Run(app);
  EXPECT_EQ(backend.TickStarts,
            (std::vector<std::int64_t>{10 * kMs, 20 * kMs, 30 * kMs, 55 * kMs, 60 * kMs, 70 * kMs}));
  EXPECT_EQ(app.MessageLoop().Ticks(), 6);
  EXPECT_FALSE(app.Terminated()) << "the backend ended it, not a request";
}

TEST_F(MessageLoop, EventsAreHeardBetweenTicksWithoutMovingTheGrid) {
  struct TCase {
    const char* name;
    TWindowEvent event;
    std::size_t ticks;  // before the loop ends
  } const cases[] = {
      {"a request to quit", TWindowEvent::Quit, 3},
      {"a close request", TWindowEvent::Close, 3},
      {"anything else", TWindowEvent::Other, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptBackend b;
    b.TickLimit = 5;
    TApplication a(b);
    Application = &a;
    TTimer t(nullptr);
    t.Interval = 10;
    t.OnTimer = [&b](TObject*) { b.Spend(2 * kMs); };
    b.Script = {{15 * kMs, TWindowEvent::Other}, {34 * kMs, c.event}};
    a.MessageLoop().Run(a);
    ASSERT_EQ(b.TickStarts.size(), c.ticks);
    for (std::size_t k = 0; k < c.ticks; ++k) EXPECT_EQ(b.TickStarts[k], (k + 1) * 10 * kMs);
    EXPECT_EQ(b.WaitsCutByEvents, 2);
    EXPECT_EQ(a.Terminated(), c.event != TWindowEvent::Other);
  }
  Application = &app;
}

TEST_F(MessageLoop, WithNoTimerAndNoEventToComeTheLoopEnds) {
  app.MessageLoop().Run(app);
  EXPECT_TRUE(backend.TickStarts.empty());
}

// A form whose third tick ends the program, with ExitCode, or, during a
// run of polls that a request to quit cuts short, as the show ends itself.
struct TThreeTicks : TForm {
  static inline int ExitCode = 0;
  explicit TThreeTicks(TComponent* Owner) : TForm(Owner), timer(new TTimer(this)) {
    Width = Height = 10;
    timer->Interval = 10;
    timer->OnTimer = [this](TObject*) {
      if (++ticks < 3) return;
      MSG msg;
      for (int k = 0; k < 1000; ++k) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
      Halt(ExitCode);
    };
  }
  TTimer* timer;
  int ticks = 0;
};

TEST(RepeatingProgram, RunsAgainUntilItIsAskedToEndOrEndsOtherwise) {
  struct TCase {
    const char* name;
    std::vector<TScripted> script;
    int exitCode;
    int runs, code;  // how many ran, and the exit code
  } const cases[] = {
      // Each run is 30 ms of ticks.
      {"a request to quit between ticks of the third", {{75 * kMs, TWindowEvent::Quit}}, 0, 3, 0},
      {"a request to quit in its polls", {{30 * kMs, TWindowEvent::Quit}}, 0, 1, 0},
      {"a close request", {{45 * kMs, TWindowEvent::Close}}, 0, 2, 0},
      // until the fifth, which ticks no more and so ends unasked but not by itself
      {"anything else", {{45 * kMs, TWindowEvent::Other}}, 0, 5, 0},
      {"an exit code of its own", {}, 3, 1, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptBackend b;
    b.Script.assign(c.script.begin(), c.script.end());
    TThreeTicks::ExitCode = c.exitCode;
    int runs = 0;
    const int code = RunProgramRepeating(
        b,
        [&] {
          ++runs;
          TThreeTicks* form = nullptr;
          Application->CreateForm(form);
          Application->Run();
        },
        [&] {
          if (runs == 4) b.TickLimit = 0;  // the fifth would tick no more
        });
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(code, c.code);
  }
}

class PacedPolls : public MessageLoop {
 protected:
  PacedPolls() : MessageLoop({kPolls, 1.0}) {}
  static constexpr std::int64_t kPolls = 100'000;
};

TEST_F(PacedPolls, ThrowMessagesAwayTakeTheirTimeAndEndOnARequestToQuit) {
  backend.Script = {{300 * kMs, TWindowEvent::Close}, {500 * kMs, TWindowEvent::Other}};
  int closes = 0, others = 0;
  for (std::int64_t k = 0; k < kPolls; ++k) {
    MSG msg;
    if (app.MessageLoop().Peek(msg)) ++(msg.message == WM_CLOSE ? closes : others);
  }
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(others, 1);
  EXPECT_EQ(backend.WaitsCutByEvents, 0) << "an event cut a paced wait short";
  EXPECT_NEAR(static_cast<double>(backend.Now()), 1e9, 1e7);
  EXPECT_FALSE(app.Terminated());

  backend.Script = {{backend.Now(), TWindowEvent::Quit}};
  int halted = -1;
  for (int k = 0; k < 100'000 && halted < 0; ++k) {
    try {
      MSG msg;
      app.MessageLoop().Peek(msg);
    } catch (const EHalt& halt) {
      halted = halt.ExitCode;
    }
  }
  EXPECT_EQ(halted, 0) << "the request to quit was thrown away";
}
}  // namespace
