// How the backends paint a window from the form's picture: composed over the
// background, or lent into the window's memory (PixelLoan.h) and drawn there,
// unscaled or magnified.
#pragma once
#include <cstdint>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/PixelLoan.h"

// Composes a window picture into a 32-bit surface: Background everywhere,
// then Picture at (0, 0), cut at the surface's edges.
void ComposeWindow(std::uint32_t* Pixels, int Width, int Height, int Pitch,
                   const TBitmap* Picture, TColor Background);

// Where a form's picture lies in a window that shows it magnified: each of
// its pixels a Scale by Scale block, its top-left corner at (Left, Top) of
// the window, which may lie outside it.
struct TPlacement {
  int Scale = 1;
  int Left = 0, Top = 0;
};

// The form's picture at FixedScale (0: the largest whole scale that fits,
// at least 1), centred in the window with the fraction dropped.
TPlacement PlaceForm(int WindowWidth, int WindowHeight, int FormWidth, int FormHeight,
                     int FixedScale);

// ComposeWindow magnified: Surround outside the form's area; inside it
// Picture's pixels as blocks, cut at the form's edges, and Background where
// the picture does not reach; all cut at the surface's edges. Picture (may
// be null) must not be on a magnified loan.
void ComposeScaled(std::uint32_t* Pixels, int Width, int Height, int Pitch,
                   const TBitmap* Picture, TColor Background, int FormWidth,
                   int FormHeight, const TPlacement& At, TColor Surround);

// The paint of a magnified window. A picture of the form's size whose area
// lies wholly in the surface moves into it at the placement, the surround
// painted as it moves in, and is drawn there at scale from then on, so that
// later paints copy nothing; any other picture is composed.
void PaintScaled(TPixelLoan& Loan, std::uint32_t* Pixels, int Width, int Height, int Pitch,
                 TBitmap* Picture, TColor Background, int FormWidth, int FormHeight,
                 const TPlacement& At, TColor Surround);
