// What the window layer asks of the machine it runs on: one window and the
// presentation of its picture, a clock, a wait until a moment, the events
// the display sends, and a modal error report. The message loop itself is
// the window layer's (MessageLoop.h), the same on every backend; an
// in-memory backend runs it on a virtual clock, the desktop's on real time,
// a web page's hands the thread to the browser while it waits.
#pragma once
#include <cstdint>
#include <limits>
#include <string>

#include "platform/vcl/Graphics.h"

class TTickLog;

struct TWindowDesc {
  std::string Caption;
  int Left = 0, Top = 0;     // used when not centred
  int Width = 0, Height = 0;  // client area, pixels
  bool Borderless = false;
  bool ScreenCenter = false;  // centred when first shown
  TColor Color = clBtnFace;   // background where the picture does not reach
};

// What an event from the display means to the application. A backend turns
// what its display sends into these and deals with the rest itself (an
// exposed window is painted again from what it keeps).
enum class TWindowEvent {
  Quit,   // the program is asked to end (a stop signal): the loop ends, and
          // so does the closing drain of the queue, through the orderly exit
  Close,  // the window is asked to close: its close button, Alt+F4, a key
          // the display mode ends on, the window destroyed by another program
  Other,  // anything else; a drain of the queue throws it away
};

// How a wait ended.
enum class TWaitEnd {
  Due,    // the moment has come
  Event,  // an event came first; it waits in the queue
  Never,  // nothing could end it: the moment is kNever and no event will come
};

// A moment that never comes: a wait for it ends only on an event.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

class TBackend {
 public:
  virtual ~TBackend() = default;

  // The window. Makes it, not yet shown; raises Exception on failure.
  virtual void CreateWindow(const TWindowDesc& Desc) = 0;
  virtual void ShowWindow() = 0;
  virtual void HideWindow() = 0;
  virtual void DestroyWindow() = 0;
  // Presents the whole window now: the background colour, then Picture (may
  // be null) unscaled at the top-left corner, cut at the window's edges, or
  // magnified as the display mode says. What is presented stays and is
  // shown again whenever the window is exposed. How the picture reaches the
  // screen is the backend's: it may keep the bitmap's pixels in its own
  // memory from then on, so that later presentations copy nothing. Where
  // nothing can be shown at all, the backend says why in one line and ends
  // the program with Halt(1).
  virtual void PaintWindow(TBitmap* Picture, TColor Background) = 0;

  // The clock, in nanoseconds from an origin of the backend's own,
  // monotonic. A virtual clock moves only when a wait moves it.
  virtual std::int64_t Now() = 0;
  // Waits until the moment Due; with Events, only until an event is waiting
  // in the queue if one comes first. A wait for a moment gone returns at
  // once. Due is given once the moment has come by the backend's own timers
  // (a browser's count whole milliseconds on a finer clock).
  virtual TWaitEnd WaitUntil(std::int64_t Due, bool Events) = 0;
  // Takes the next event off the queue; false when there is none. With
  // Fetch, whatever the display has sent is read into the queue first;
  // without it only what is queued already is looked at, which costs next
  // to nothing (the closing drain polls 900001 times and fetches once a
  // batch).
  virtual bool PollEvent(TWindowEvent& Event, bool Fetch) = 0;

  // The standard error report: modal, with the application's title. A
  // request to end the program while it is up ends it in order.
  virtual void ShowErrorReport(const std::string& Title, const std::string& Text) = 0;

  // Told by the loop before each tick's handler runs (Number counts from 1);
  // false ends the loop instead.
  virtual bool TickStarting(std::int64_t /*Number*/) { return true; }
  // Told after a tick's handler has returned to the loop.
  virtual void TickEnded(std::int64_t /*Number*/) {}
  // The opt-in record of the loop's timing that the loop writes into; null
  // when there is none.
  virtual TTickLog* TickLog() { return nullptr; }
};
