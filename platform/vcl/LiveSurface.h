// A window's own surface, and the picture that may be lent into its memory.
#pragma once
#include <SDL.h>

#include "platform/vcl/PixelLoan.h"

// SDL makes a new surface after a change of the window's size, and frees
// the old one at the next request for a surface: the loan is revoked before
// that request. SDL renews it at the same size too (a fullscreen window
// hidden, or destroyed by another client): every renewal is announced with
// SDL_WINDOWEVENT_SIZE_CHANGED, and the loan ends as that event is sent,
// while the old surface is still there, even where the event itself is
// thrown away unread.
class TWindowSurface {
 public:
  TWindowSurface() { SDL_AddEventWatch(Watch, this); }
  ~TWindowSurface() { SDL_DelEventWatch(Watch, this); }
  TWindowSurface(const TWindowSurface&) = delete;
  TWindowSurface& operator=(const TWindowSurface&) = delete;

  // The window's surface, or null; a failure is said once on standard error
  // until a surface comes again.
  SDL_Surface* Get(SDL_Window* Window);
  TPixelLoan& Loan() { return loan_; }
  // The loan now lives in Surface, at its size.
  void LentAt(const SDL_Surface& Surface) {
    width_ = Surface.w;
    height_ = Surface.h;
  }

 private:
  static int Watch(void* Self, SDL_Event* Event);

  TPixelLoan loan_;
  Uint32 windowId_ = 0;         // the window last asked for a surface
  int width_ = 0, height_ = 0;  // the window's size at the loan
  bool failed_ = false;
};
