/*
 * Computes the expected trail, line and window picture through plain pixel reads and writes, so
 * tests can compare the fast passes with them. The whole-frame loops span kFrameWidth by
 * kFrameHeight, so each buffer passed in must be sized first, as TTestFrame's constructor does.
 * ReferenceGlowLine changes its target in place; the other two passes only read their source.
 */
#include "tests/kernels/Reference.h"

#include <cmath>

#include "raster/FrameBuffers.h"

void ReferenceTrail(const TFastDIB& Screen, TFastDIB& Trail) {
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) {
      // Both indices wrap: x = 214 reads column 642 % 640 = 2.
      const int sy = (3 * y) % kFrameHeight, sx = (3 * x) % kFrameWidth;
      Trail.WritePixel(y, x, static_cast<std::uint8_t>(Screen.ReadPixel(sy, sx) >> 1));
    }
}

namespace {
int Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
}  // namespace

void ReferenceGlowLine(int X1, int Y1, int X2, int Y2, TFastDIB& Target) {
  const double dx = X2 - X1, dy = Y2 - Y1;
  const int diagX = Sign(dx), diagY = Sign(dy);
  int straightX, straightY;
  double l, m;
  if (std::fabs(dx) > std::fabs(dy)) {
    straightX = diagX, straightY = 0, l = std::fabs(dx), m = std::fabs(dy);
  } else {
    straightX = 0, straightY = diagY, l = std::fabs(dy), m = std::fabs(dx);
  }
  // Starting at half of l centres the diagonal steps: (0,0) to (4,2) visits (0,0), (1,1), (2,1),
  // (3,2), (4,2).
  double e = std::trunc(l / 2);
  int x = X1, y = Y1;
  // The inclusive bound lights both ends; a zero-length line brightens its pixel once.
  for (int n = 0; n <= static_cast<int>(l); ++n) {
    const int v = Target.ReadPixel(y, x) + 48;
    Target.WritePixel(y, x, static_cast<std::uint8_t>(v <= 255 ? v : 255));
    e = e + m;
    if (e < l) {
      x += straightX, y += straightY;
    } else {
      e = e - l;
      x += diagX, y += diagY;
    }
  }
}

void ReferencePresent(const TFastDIB& Dib, std::uint32_t* Pixels) {
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) {
      const RGBQUAD& c = Dib.ColorTable[Dib.ReadPixel(y, x)];
      Pixels[y * kFrameWidth + x] =
          std::uint32_t{c.rgbRed} << 16 | std::uint32_t{c.rgbGreen} << 8 | c.rgbBlue;
    }
}

TTestFrame::TTestFrame() { dib.Resize(kFrameWidth, kFrameHeight, kFrameBits, 0); }

void TTestFrame::Fill(std::mt19937& Rng) {
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x)
      dib.WritePixel(y, x, static_cast<std::uint8_t>(Rng()));
}

bool SamePixels(const TFastDIB& A, const TFastDIB& B) {
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x)
      if (A.ReadPixel(y, x) != B.ReadPixel(y, x)) return false;
  return true;
}
