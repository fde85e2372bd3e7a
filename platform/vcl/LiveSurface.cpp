#include "platform/vcl/LiveSurface.h"

#include <string>

#include "platform/os/Notice.h"

SDL_Surface* TWindowSurface::Get(SDL_Window* Window) {
  if (loan_.Lent()) {
    int w = 0, h = 0;
    SDL_GetWindowSize(Window, &w, &h);
    if (w != width_ || h != height_) loan_.Revoke();
  }
  SDL_Surface* surface = SDL_GetWindowSurface(Window);
  if (surface == nullptr && !failed_)
    SayNotice(std::string("cannot draw into the window: ") + SDL_GetError());
  failed_ = surface == nullptr;
  return surface;
}
