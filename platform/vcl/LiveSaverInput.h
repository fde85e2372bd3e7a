// What ends a screen saver's own window (TLiveDisplay::EndOnInput): any
// key, click or wheel, a close request, the pointer moved more than a few
// pixels from where it was first seen (a hand resting on the mouse makes it
// jitter), and, once the window has had the focus, losing it to another
// window, as Windows' own screen savers end.
#pragma once
#include <SDL.h>

class TSaverInput {
 public:
  // How far the pointer may wander, in window pixels, before it counts as
  // moved.
  static constexpr int kJitter = 4;

  // Whether Event, the next of the window's, ends the screen saver.
  bool Ends(const SDL_Event& Event);

 private:
  bool pointerSeen_ = false;
  int pointerX_ = 0, pointerY_ = 0;
  bool focusSeen_ = false;
};
