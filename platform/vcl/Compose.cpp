/*
 * Fills a window's pixel buffer with the picture at the top-left corner, cut at the window's
 * edges, and the background colour everywhere else.
 */
#include <algorithm>

#include "platform/vcl/WindowPaint.h"

void ComposeWindow(std::uint32_t* Pixels, int Width, int Height, int Pitch,
                   const TBitmap* Picture, TColor Background) {
  // A null picture counts as 0 by 0, so no row reaches the copy below.
  const int pw = Picture != nullptr ? std::min(Picture->Width(), Width) : 0;
  const int ph = Picture != nullptr ? std::min(Picture->Height(), Height) : 0;
  for (int y = 0; y < Height; ++y) {
    // Pitch is the distance between rows in pixels, not bytes; whatever lies beyond Width in a row
    // is left alone.
    std::uint32_t* row = Pixels + static_cast<std::size_t>(y) * Pitch;
    int x = 0;
    if (y < ph) {
      const std::uint32_t* src =
          Picture->Pixels() + static_cast<std::size_t>(y) * Picture->Width();
      std::copy(src, src + pw, row);
      x = pw;
    }
    std::fill(row + x, row + Width, Background);
  }
}
