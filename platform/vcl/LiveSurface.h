// A window's own surface, and the picture that may be lent into its memory;
// and the presenter of the form's own window through it.
#pragma once
#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/LivePresent.h"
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

  // The window's surface, or null with SDL's reason in Error.
  SDL_Surface* Get(SDL_Window* Window, std::string& Error);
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
};

// Staging, a picture of the surface's size in 0x00RRGGBB words, written
// into a surface of another pixel format. False, with Error saying why, when
// SDL cannot convert to it.
bool ConvertIntoSurface(SDL_Surface* Surface, const std::uint32_t* Staging, std::string& Error);

// The form's window unscaled in its own surface: the picture at the
// top-left corner over the background. A picture that fills the window
// exactly moves into the window's memory, so that the canvas draws straight
// into the window and a paint copies nothing.
class TSurfacePresenter final : public TPresenter {
 public:
  // Way: the note on why this way was taken, if any.
  explicit TSurfacePresenter(SDL_Window* Window, std::string Way = {})
      : window_(Window), way_(std::move(Way)) {}
  bool Paint(TBitmap* Picture, TColor Background, std::string& Error) override;
  void Repaint(bool SizeChanged) override;
  const char* Way() const override { return way_.empty() ? nullptr : way_.c_str(); }

 private:
  SDL_Window* window_;
  const std::string way_;
  TColor background_ = clBtnFace;
  std::vector<std::uint32_t> staging_;  // for surfaces of another pixel format
  TWindowSurface surface_;  // after the staging: the loan is revoked first
};
