#include "platform/vcl/MessageLoop.h"

#include "platform/os/ProcessTime.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/System.h"
#include "platform/vcl/TickLog.h"

namespace {
TPolled PolledOf(TWindowEvent Event) {
  switch (Event) {
    case TWindowEvent::Quit: return TPolled::Quit;
    case TWindowEvent::Close: return TPolled::Close;
    case TWindowEvent::Other: break;
  }
  return TPolled::Other;
}

// The loop's record of its timing, where the backend keeps one.
TTickLog* LogOf(TBackend& Backend) {
  TTickLog* log = Backend.TickLog();
  return log != nullptr && log->On() ? log : nullptr;
}
}  // namespace

TMessageLoop::TMessageLoop(TBackend& Backend, const TPollPace& Pace)
    : backend_(Backend), pacer_(Pace.Polls, Pace.Seconds) {}

void TMessageLoop::Handle(TApplication& App, TWindowEvent Event) {
  switch (Event) {
    case TWindowEvent::Quit:
      quitTaken_ = true;
      App.Terminate();
      break;
    case TWindowEvent::Close:
      if (App.MainForm != nullptr)
        App.MainForm->Close();
      else
        App.Terminate();
      break;
    case TWindowEvent::Other:
      break;
  }
}

// What came in during a tick is handled before the next, even when that one
// is overdue already: the display's news are fetched once, then the queue is
// emptied.
void TMessageLoop::HandleEvents(TApplication& App) {
  TWindowEvent event;
  for (bool fetch = true; !App.Terminated() && backend_.PollEvent(event, fetch); fetch = false)
    Handle(App, event);
}

void TMessageLoop::DispatchTick(TApplication& App, TTimerGrid::TSlot& Slot) {
  TTimer* timer = Slot.Timer;
  const std::int64_t start = backend_.Now();
  const std::int64_t due = TTimerGrid::TakeTick(Slot, start);
  ++ticks_;
  TTickLog* log = LogOf(backend_);
  if (log == nullptr) {
    App.DispatchTimer(*timer);
  } else {
    const std::int64_t cpu = ProcessCpuNanos();
    try {
      App.DispatchTimer(*timer);
    } catch (...) {  // the orderly exit leaves from inside a tick
      log->Tick(due, start, backend_.Now(), cpu);
      throw;
    }
    log->Tick(due, start, backend_.Now(), cpu);
  }
  backend_.TickEnded(ticks_);
}

void TMessageLoop::Run(TApplication& App) {
  // Marks the end however the loop is left: by Terminate, or by the orderly
  // exit from inside a tick.
  struct TEndMark {
    TBackend& Backend;
    ~TEndMark() {
      if (TTickLog* log = LogOf(Backend)) log->Mark("loop ended", Backend.Now());
    }
  } endMark{backend_};
  while (!App.Terminated()) {
    HandleEvents(App);
    if (App.Terminated()) break;
    timers_.Sync(App, backend_.Now());
    TTimerGrid::TSlot* next = timers_.Next();
    if (next == nullptr) {
      // Nothing to tick: only an event can change that.
      if (backend_.WaitUntil(kNever, true) == TWaitEnd::Never) break;
      continue;
    }
    // An event that comes first is handled, and the wait begins again: events
    // touch neither the timers nor their grids.
    if (backend_.WaitUntil(next->Due, true) != TWaitEnd::Due) continue;
    if (!backend_.TickStarting(ticks_ + 1)) break;
    DispatchTick(App, *next);
  }
}

// A paced run reads the display's news once a batch, after the batch's
// wait, so that a poll costs next to nothing and the run its fixed length;
// the wait is not cut short by events, which the polls throw away anyway.
bool TMessageLoop::Peek(MSG& Msg) {
  const bool batch = !pacer_.Paced() || pacer_.StartsBatch();
  if (pacer_.Paced()) {
    const std::int64_t now = batch ? backend_.Now() : 0;
    if (const std::int64_t wait = pacer_.BeforePoll(now); wait > 0)
      backend_.WaitUntil(now + wait, false);
  }
  TTickLog* log = LogOf(backend_);
  const std::int64_t now = log != nullptr ? backend_.Now() : 0;
  TWindowEvent event;
  if (!backend_.PollEvent(event, batch)) {
    if (log != nullptr) log->Poll(now, TPolled::Nothing);
    return false;
  }
  if (log != nullptr) log->Poll(now, PolledOf(event));
  if (event == TWindowEvent::Quit) {
    quitTaken_ = true;
    Halt(0);
  }
  Msg = MSG{};
  Msg.message = event == TWindowEvent::Close ? WM_CLOSE : WM_NULL;
  return true;
}
