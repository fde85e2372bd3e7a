// The application's message loop, one for every backend: it dispatches the
// armed timers' ticks on their fixed grids (TimerGrid.h), one at a time,
// hears the backend's events between them, and waits on the backend's clock
// for the next tick. Only the clock, the wait, the events and the pictures
// differ from backend to backend (Backend.h). The message polls the show
// makes itself (PeekMessageA) come here too.
#pragma once
#include <cstdint>

#include "platform/vcl/Backend.h"
#include "platform/vcl/PollPacer.h"
#include "platform/vcl/TimerGrid.h"
#include "platform/win32/Win32.h"

class TApplication;

// The pace of the show's own run of message polls (the closing drain): the
// first Polls of them take Seconds together, however fast one poll is
// (PollPacer.h); none paced when Polls is 0.
struct TPollPace {
  std::int64_t Polls = 0;
  double Seconds = 0;
};

class TMessageLoop {
 public:
  TMessageLoop(TBackend& Backend, const TPollPace& Pace);

  // Dispatches ticks and events until App.Terminated(), or until the
  // backend ends it, or, where no timer is armed, until no event can come.
  void Run(TApplication& App);

  // One non-blocking poll of the queue, as PeekMessageA with PM_REMOVE
  // makes it: removes one pending message if there is one and dispatches
  // nothing. A request to end the program (TWindowEvent::Quit) ends it here
  // through the orderly exit; whatever else comes is handed back to be
  // thrown away.
  bool Peek(MSG& Msg);

  // Ticks dispatched so far.
  std::int64_t Ticks() const { return ticks_; }
  // Whether a request to end the program (TWindowEvent::Quit) has come.
  bool QuitTaken() const { return quitTaken_; }

 private:
  void Handle(TApplication& App, TWindowEvent Event);
  void HandleEvents(TApplication& App);
  void DispatchTick(TApplication& App, TTimerGrid::TSlot& Slot);

  TBackend& backend_;
  TTimerGrid timers_;
  TPollPacer pacer_;
  std::int64_t ticks_ = 0;
  bool quitTaken_ = false;
};
