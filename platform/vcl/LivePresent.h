// How the live window's picture reaches the screen. The backend asks for
// one presenter when it makes its window and hands it every paint; which
// one it gets is decided in ChoosePresenter alone, from the display and the
// layout: on X11 two images in the server's shared memory (LiveShm.h), the
// window's own surface in the display's memory where the display keeps one
// (X11 without shared memory, Windows), or a streaming texture on one of SDL's
// renderers, which the renderer magnifies (and which is the only way to a
// Wayland compositor). Another way joins as a presenter and a line there.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/vcl/Graphics.h"

class TPresenter {
 public:
  virtual ~TPresenter() = default;
  // Presents the whole window now from Picture (may be null) over
  // Background, as the layout places it. False when nothing could be
  // shown, with Error saying why.
  virtual bool Paint(TBitmap* Picture, TColor Background, std::string& Error) = 0;
  // Shows what was last presented again once the window has been exposed;
  // after a change of its size, a new surface shows the colour around the
  // picture until the next paint.
  virtual void Repaint(bool SizeChanged) = 0;
  // How it presents, for the tick log; null for the form's own window the
  // usual way (through the server's shared memory on X11, in its surface
  // elsewhere), which needs no note.
  virtual const char* Way() const = 0;
};

// Where the form's picture lies in the window.
enum class TLayout {
  Unscaled,  // at the top-left corner over Background, cut at the window's edges
  Whole,     // each pixel a Scale by Scale block, centred on black
  Fit,       // the largest area of the form's shape, sampled nearest (WindowFit.h), on black
};

struct TPresentAsk {
  TLayout Layout = TLayout::Unscaled;
  int FormWidth = 0, FormHeight = 0;
  int Scale = 0;  // Whole: the scale; 0 the largest that fits the window
};

// The presenter for Window, made before anything else is set on the window
// (a renderer may make it anew). Never null: where nothing can be shown,
// its paints say why.
std::unique_ptr<TPresenter> ChoosePresenter(SDL_Window* Window, const TPresentAsk& Ask);

// Whether the display shows a window's pixels from memory of its own. Where
// it does not, SDL's window surface is itself a texture on a renderer of
// SDL's own choice, and only where it does may the hint that keeps SDL from
// making one be given.
bool DisplayKeepsWindowPixels();

// SDL's last error, or Plain where SDL has none to give.
std::string SdlReason(const char* Plain);
