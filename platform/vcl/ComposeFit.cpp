/*
 * Stretches a form's picture over a window by nearest pixel, keeping the form's exact proportions.
 * FitForm works out a centred area, and ComposeFitted takes such an area and writes each row of
 * the window, with Surround outside it and Background where the picture falls short of the form.
 */
#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/vcl/WindowFit.h"

TFitArea FitForm(int WindowWidth, int WindowHeight, int FormWidth, int FormHeight) {
  if (FormWidth <= 0 || FormHeight <= 0) return {};
  // Growing in steps of the reduced ratio keeps the proportions exact. A 640 by 480 form has the
  // unit 4 by 3; in a 1000 by 700 window k is min(250, 233) = 233, giving 932 by 699 at (34, 0).
  const int g = std::gcd(FormWidth, FormHeight);
  const int unitW = FormWidth / g, unitH = FormHeight / g;
  const int k = std::max(0, std::min(WindowWidth / unitW, WindowHeight / unitH));
  const int w = unitW * k, h = unitH * k;
  return {(WindowWidth - w) / 2, (WindowHeight - h) / 2, w, h};
}

void ComposeFitted(std::uint32_t* Pixels, int Width, int Height, int Pitch,
                   const TBitmap* Picture, TColor Background, int FormWidth, int FormHeight,
                   const TFitArea& At, TColor Surround) {
  const int pw = Picture != nullptr ? std::min(Picture->Width(), FormWidth) : 0;
  const int ph = Picture != nullptr ? std::min(Picture->Height(), FormHeight) : 0;
  // The area's columns within the surface.
  const int left = std::clamp(At.Left, 0, Width);
  const int right = std::clamp(At.Left + At.Width, left, Width);
  int lastSource = -1;  // the picture row the previous window row showed
  std::uint32_t* previous = nullptr;
  for (int y = 0; y < Height; ++y) {
    std::uint32_t* row = Pixels + static_cast<std::size_t>(y) * Pitch;
    const int ay = y - At.Top;
    if (ay < 0 || ay >= At.Height || right == left) {
      std::fill(row, row + Width, Surround);
      lastSource = -1;
      continue;
    }
    std::fill(row, row + left, Surround);
    std::fill(row + right, row + Width, Surround);
    const int sy = FitSource(ay, At.Height, FormHeight);
    // Window rows that show the same picture row are the same row.
    if (sy == lastSource) {
      // A repeat implies that previous was set by an earlier row of the area, since lastSource
      // starts at -1.
      std::memcpy(row + left, previous + left, sizeof(std::uint32_t) * (right - left));
      continue;
    }
    lastSource = sy;
    previous = row;
    // Without a picture ph is 0, so each area row ends here and Picture is not dereferenced below.
    if (sy >= ph) {
      std::fill(row + left, row + right, Background);
      continue;
    }
    const std::uint32_t* src = Picture->Pixels() + static_cast<std::size_t>(sy) * Picture->Width();
    // Stepping the centre's position: column X shows (2X + 1) * Form / (2 * Area).
    const long long den = 2LL * At.Width;
    const long long step = 2LL * FormWidth;
    // With a form 4 wide and an area 6 wide, den is 12, step 8 and the first num 4, so the columns
    // show source pixels 0, 1, 1, 2, 3, 3.
    long long num = static_cast<long long>(2 * (left - At.Left) + 1) * FormWidth;
    int sx = static_cast<int>(num / den);
    long long rem = num % den;
    for (int x = left; x < right; ++x) {
      row[x] = sx < pw ? src[sx] : Background;
      rem += step;
      // A shrunk form can pass several source pixels in one column, hence a loop.
      while (rem >= den) {
        rem -= den;
        ++sx;
      }
    }
  }
}
