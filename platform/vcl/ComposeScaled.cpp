/*
 * Draws a form magnified by a whole scale, either by composing the window afresh or by lending it
 * the picture's pixels. PlaceForm chooses the scale and position, ComposeScaled writes the window
 * from them, and PaintScaled decides between a loan and a full compose at each paint.
 */
#include <algorithm>

#include "platform/vcl/WindowPaint.h"

TPlacement PlaceForm(int WindowWidth, int WindowHeight, int FormWidth, int FormHeight,
                     int FixedScale) {
  // A positive FixedScale is taken even if the form then overflows the window. Otherwise an 800 by
  // 600 window gives a 320 by 200 form min(2, 3) = 2, at (80, 100). The scale is at least 1, so
  // Left and Top turn negative in a window that is too small.
  int scale = FixedScale;
  if (scale <= 0)
    scale = std::max(1, std::min(WindowWidth / std::max(FormWidth, 1),
                                 WindowHeight / std::max(FormHeight, 1)));
  return {scale, (WindowWidth - FormWidth * scale) / 2, (WindowHeight - FormHeight * scale) / 2};
}

void ComposeScaled(std::uint32_t* Pixels, int Width, int Height, int Pitch,
                   const TBitmap* Picture, TColor Background, int FormWidth,
                   int FormHeight, const TPlacement& At, TColor Surround) {
  const int s = At.Scale;
  const int pw = Picture != nullptr ? std::min(Picture->Width(), FormWidth) : 0;
  const int ph = Picture != nullptr ? std::min(Picture->Height(), FormHeight) : 0;
  // The form's area and the picture's, in window columns, cut at its edges.
  auto cut = [](long long v, int hi) { return static_cast<int>(std::clamp<long long>(v, 0, hi)); };
  // The products are widened to 64 bits before the cut, so a large scale cannot overflow int.
  const int areaLeft = cut(At.Left, Width), areaRight = cut(At.Left + 1LL * FormWidth * s, Width);
  const int picRight = cut(At.Left + 1LL * pw * s, Width);
  for (int y = 0; y < Height; ++y) {
    std::uint32_t* row = Pixels + static_cast<std::size_t>(y) * Pitch;
    const long long fy = y - At.Top;  // window row within the form's area
    if (fy < 0 || fy >= 1LL * FormHeight * s) {
      std::fill(row, row + Width, Surround);
      continue;
    }
    std::fill(row, row + areaLeft, Surround);
    int x = areaLeft;
    const int py = static_cast<int>(fy / s);
    if (py < ph) {
      const std::uint32_t* src = Picture->Pixels() + static_cast<std::size_t>(py) * Picture->Width();
      for (; x < picRight; ++x) row[x] = src[(x - At.Left) / s];
    }
    // x stands at the picture's end, or at areaLeft on rows below the picture. Limiting pw to the
    // form's width keeps it from passing areaRight.
    std::fill(row + x, row + areaRight, Background);
    std::fill(row + areaRight, row + Width, Surround);
  }
}

void PaintScaled(TPixelLoan& Loan, std::uint32_t* Pixels, int Width, int Height, int Pitch,
                 TBitmap* Picture, TColor Background, int FormWidth, int FormHeight,
                 const TPlacement& At, TColor Surround) {
  // A lent picture is drawn straight into the window's memory, so its whole magnified area must
  // lie within the window.
  const bool inside = At.Left >= 0 && At.Top >= 0 &&
                      At.Left + 1LL * FormWidth * At.Scale <= Width &&
                      At.Top + 1LL * FormHeight * At.Scale <= Height;
  if (inside && Picture != nullptr && Picture->Width() == FormWidth &&
      Picture->Height() == FormHeight) {
    std::uint32_t* origin = Pixels + static_cast<std::size_t>(At.Top) * Pitch + At.Left;
    // The picture already lives in the window at this place and scale, so there is nothing to
    // copy.
    if (Loan.Holds(*Picture, origin, Pitch, At.Scale)) return;
    Loan.Revoke();
    // Passing no picture and Surround as the background clears the whole window; Lend then brings
    // the picture in. Revoke has to come first, because this overwrites the memory a lent picture
    // lies in.
    ComposeScaled(Pixels, Width, Height, Pitch, nullptr, Surround, FormWidth, FormHeight, At,
                  Surround);
    Loan.Lend(*Picture, origin, Pitch, At.Scale);
    return;
  }
  Loan.Revoke();
  ComposeScaled(Pixels, Width, Height, Pitch, Picture, Background, FormWidth, FormHeight, At,
                Surround);
}
