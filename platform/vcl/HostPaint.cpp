/*
 * Places a form in a window of arbitrary size and draws its reduced picture. PlaceInHost leaves
 * magnified placement to PlaceForm and otherwise searches for a shrink factor, which ComposeShrunk
 * uses to pick pixels.
 */
#include "platform/vcl/HostPaint.h"

#include <algorithm>
#include <cstddef>

THostPlacement PlaceInHost(int WindowWidth, int WindowHeight, int FormWidth, int FormHeight) {
  THostPlacement p;
  if (WindowWidth <= 0 || WindowHeight <= 0 || FormWidth <= 0 || FormHeight <= 0) return p;
  if (FormWidth <= WindowWidth && FormHeight <= WindowHeight) {
    p.At = PlaceForm(WindowWidth, WindowHeight, FormWidth, FormHeight, 0);
    p.Left = p.At.Left;
    p.Top = p.At.Top;
    p.Width = FormWidth * p.At.Scale;
    p.Height = FormHeight * p.At.Scale;
    return p;
  }
  // The smallest whole factor whose shrunk size fits, that size with its
  // fraction dropped: a window a pixel wide still shows one.
  int d = 2;
  while (FormWidth / d > WindowWidth || FormHeight / d > WindowHeight) ++d;
  // A 640 by 480 form in a 200 by 200 window tries 320 by 240, then 213 by 160, and settles on 4:
  // 160 by 120 at (20, 40).
  p.Shrink = d;
  p.Width = FormWidth / d;
  p.Height = FormHeight / d;
  p.Left = (WindowWidth - p.Width) / 2;
  p.Top = (WindowHeight - p.Height) / 2;
  return p;
}

void ComposeShrunk(std::uint32_t* Pixels, int Pitch, const THostPlacement& Place,
                   const TBitmap* Picture, TColor Background) {
  const int d = Place.Shrink;
  const int pw = Picture != nullptr ? Picture->Width() : 0;
  const int ph = Picture != nullptr ? Picture->Height() : 0;
  for (int y = 0; y < Place.Height; ++y) {
    // Pixels begins at the area's own corner, so Left and Top play no part here.
    std::uint32_t* row = Pixels + static_cast<std::size_t>(y) * Pitch;
    const int sy = y * d;
    int x = 0;
    if (sy < ph) {
      const std::uint32_t* src = Picture->Pixels() + static_cast<std::size_t>(sy) * pw;
      // With Shrink 4, a picture 10 wide gives columns 0, 4 and 8; the rest of the row is
      // Background.
      for (; x < Place.Width && x * d < pw; ++x) row[x] = src[x * d];
    }
    std::fill(row + x, row + Place.Width, Background);
  }
}
