#include "platform/vcl/LiveSurface.h"

#include <string>

#include "platform/vcl/WindowPaint.h"

namespace {
// The layout of TBitmap and TColor: 0x00RRGGBB words.
constexpr Uint32 kFramePixelFormat = SDL_PIXELFORMAT_RGB888;
}  // namespace

SDL_Surface* TWindowSurface::Get(SDL_Window* Window, std::string& Error) {
  windowId_ = SDL_GetWindowID(Window);
  if (loan_.Lent()) {
    int w = 0, h = 0;
    SDL_GetWindowSize(Window, &w, &h);
    if (w != width_ || h != height_) loan_.Revoke();
  }
  SDL_Surface* surface = SDL_GetWindowSurface(Window);
  if (surface == nullptr) Error = SdlReason("the display gives the window no surface to draw in");
  return surface;
}

// Called on the thread that sends the event: SDL sends window events from
// the one that pumps them, the show's own.
int TWindowSurface::Watch(void* Self, SDL_Event* Event) {
  auto* self = static_cast<TWindowSurface*>(Self);
  if (Event->type == SDL_WINDOWEVENT && Event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
      Event->window.windowID == self->windowId_)
    self->loan_.Revoke();
  return 1;
}

bool ConvertIntoSurface(SDL_Surface* Surface, const std::uint32_t* Staging, std::string& Error) {
  if (SDL_MUSTLOCK(Surface)) SDL_LockSurface(Surface);
  const bool done =
      SDL_ConvertPixels(Surface->w, Surface->h, kFramePixelFormat, Staging,
                        Surface->w * static_cast<int>(sizeof(std::uint32_t)),
                        Surface->format->format, Surface->pixels, Surface->pitch) == 0;
  if (SDL_MUSTLOCK(Surface)) SDL_UnlockSurface(Surface);
  if (!done) Error = SdlReason("the window's pixels are of a kind the show cannot write");
  return done;
}

bool TSurfacePresenter::Paint(TBitmap* Picture, TColor Background, std::string& Error) {
  SDL_Surface* surface = surface_.Get(window_, Error);
  if (surface == nullptr) return false;
  background_ = Background;
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  const bool direct = surface->format->format == kFramePixelFormat && !SDL_MUSTLOCK(surface) &&
                      surface->pitch == surface->w * static_cast<int>(sizeof(std::uint32_t));
  // From the second paint of a picture in the window's memory on there is
  // nothing left to copy.
  if (direct && Picture != nullptr && Picture->Width() == surface->w &&
      Picture->Height() == surface->h) {
    if (!surface_.Loan().Holds(*Picture) || Picture->Pixels() != pixels) {
      surface_.Loan().Lend(*Picture, pixels);
      surface_.LentAt(*surface);
    }
    SDL_UpdateWindowSurface(window_);
    return true;
  }
  surface_.Loan().Revoke();
  if (surface->format->format == kFramePixelFormat &&
      surface->pitch % static_cast<int>(sizeof(std::uint32_t)) == 0) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    ComposeWindow(pixels, surface->w, surface->h,
                  surface->pitch / static_cast<int>(sizeof(std::uint32_t)), Picture, Background);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    staging_.resize(static_cast<std::size_t>(surface->w) * surface->h);
    ComposeWindow(staging_.data(), surface->w, surface->h, surface->w, Picture, Background);
    if (!ConvertIntoSurface(surface, staging_.data(), Error)) return false;
  }
  SDL_UpdateWindowSurface(window_);
  return true;
}

// The window surface keeps the last picture painted, so an exposed window
// is shown again from it. Only a change of size (which a window manager may
// force) makes a new, empty surface: it gets the background colour until the
// next paint.
void TSurfacePresenter::Repaint(bool SizeChanged) {
  if (SizeChanged) {
    std::string unused;
    SDL_Surface* surface = surface_.Get(window_, unused);
    if (surface == nullptr) return;
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, (background_ >> 16) & 0xFF,
                            (background_ >> 8) & 0xFF, background_ & 0xFF));
  }
  SDL_UpdateWindowSurface(window_);
}
