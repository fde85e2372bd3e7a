// The form's picture filling a window as far as its shape allows: the
// largest area of exactly the form's proportions (4:3 for 640x480), each of
// its pixels the picture's pixel nearest its centre. Opt-in, for a full
// screen that the whole-number scales leave mostly black.
#pragma once
#include <cstdint>

#include "platform/vcl/Graphics.h"

// The area in window pixels, centred with the fraction dropped.
struct TFitArea {
  int Left = 0, Top = 0;
  int Width = 0, Height = 0;
};

// The largest whole multiple of the form's shape in its lowest terms that
// fits the window; an empty area when not even one fits.
TFitArea FitForm(int WindowWidth, int WindowHeight, int FormWidth, int FormHeight);

// The picture column (or row) that window column X of an area Area wide
// shows of a form Form wide: the one under the pixel's centre,
// (2X + 1) * Form / (2 * Area) rounded down, which is X / s at a whole
// scale s.
inline int FitSource(int X, int Area, int Form) {
  return static_cast<int>((2LL * X + 1) * Form / (2LL * Area));
}

// Surround outside the area; inside it each pixel the picture's pixel that
// FitSource names, or Background where the picture does not reach; all cut
// at the surface's edges (Pitch words a row).
void ComposeFitted(std::uint32_t* Pixels, int Width, int Height, int Pitch,
                   const TBitmap* Picture, TColor Background, int FormWidth, int FormHeight,
                   const TFitArea& At, TColor Surround);
