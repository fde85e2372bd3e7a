/*
 * Judges the window's events one by one, remembering the pointer's first position and whether the
 * focus was ever gained, since motion and focus loss count only against those.
 */
#include "platform/vcl/LiveSaverInput.h"

#include <cstdlib>

bool TSaverInput::Ends(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
      return true;
    case SDL_WINDOWEVENT:
      if (Event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusSeen_ = true;
      return Event.window.event == SDL_WINDOWEVENT_CLOSE ||
             (Event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && focusSeen_);
    // The first motion only sets the reference; from x 100, 104 is still jitter and 105 ends.
    case SDL_MOUSEMOTION:
      if (!pointerSeen_) {
        pointerSeen_ = true;
        pointerX_ = Event.motion.x;
        pointerY_ = Event.motion.y;
        return false;
      }
      return std::abs(Event.motion.x - pointerX_) > kJitter ||
             std::abs(Event.motion.y - pointerY_) > kJitter;
    default:
      return false;
  }
}
