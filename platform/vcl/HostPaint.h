// How the form's picture is laid into a window another program lent, of any
// size: magnified by the largest whole scale that fits, or, where even its
// own size does not fit (a preview box), shrunk by the smallest whole
// factor that does; centred, black around it.
#pragma once
#include <cstdint>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/WindowPaint.h"

struct THostPlacement {
  TPlacement At;   // the magnified area, as PlaceForm gives it (Scale 1 when shrunk)
  int Shrink = 1;  // each window pixel the frame pixel at Shrink times its place
  int Left = 0, Top = 0, Width = 0, Height = 0;  // the area in the window
};

// Width or Height 0: the window is too small to show anything (both 0).
THostPlacement PlaceInHost(int WindowWidth, int WindowHeight, int FormWidth, int FormHeight);

// The form's area shrunk, into Pixels (Place.Width by Place.Height, rows Pitch
// words apart): window pixel (x, y) is Picture's pixel (Shrink x, Shrink y),
// or Background where the picture does not reach.
void ComposeShrunk(std::uint32_t* Pixels, int Pitch, const THostPlacement& Place,
                   const TBitmap* Picture, TColor Background);
