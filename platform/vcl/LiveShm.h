// The form's own window on an X display, unscaled, on a connection of the
// presenter's own (X11Presenter.h): through the server's shared memory, two
// images in turn, each picture put with no round trip, so that presenting
// wakes nothing; through a pixmap, each picture whole, where the server
// shares no memory with the show. The palette draw of each whole frame is
// kept in 8 bits (PixelLoan.h) and turned into pixels straight into the
// image the server shows next, in the one pass it makes anyway.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/vcl/LivePresent.h"

// The presenter, or null with Why set where the window's visual is not one
// of 24-bit colour or the display is not X11 at all: the window's own
// surface then does.
std::unique_ptr<TPresenter> OpenShmWindow(SDL_Window* Window, std::string& Why);
