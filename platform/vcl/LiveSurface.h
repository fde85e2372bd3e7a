// A window's own surface, and the picture that may be lent into its memory.
#pragma once
#include <SDL.h>

#include "platform/vcl/PixelLoan.h"

// SDL makes a new surface only after a change of the window's size, and
// frees the old one at the next request for a surface: the loan is revoked
// before that request.
class TWindowSurface {
 public:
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
  TPixelLoan loan_;
  int width_ = 0, height_ = 0;  // the window's size at the loan
  bool failed_ = false;
};
