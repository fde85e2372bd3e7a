#include "platform/vcl/LiveSurface.h"

#include <string>

#include "platform/os/Notice.h"

SDL_Surface* TWindowSurface::Get(SDL_Window* Window) {
  windowId_ = SDL_GetWindowID(Window);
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

// Called on the thread that sends the event: SDL sends window events from
// the one that pumps them, the show's own.
int TWindowSurface::Watch(void* Self, SDL_Event* Event) {
  auto* self = static_cast<TWindowSurface*>(Self);
  if (Event->type == SDL_WINDOWEVENT && Event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
      Event->window.windowID == self->windowId_)
    self->loan_.Revoke();
  return 1;
}
