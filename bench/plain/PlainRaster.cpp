/*
 * Draws line meshes into an 8-bit index buffer and turns the result into RGB. PlainTick runs the
 * trail pass before the wireframes, so new lines land on top of the dimmed previous frame, and
 * eases the colour table last. PlainPresent only reads the screen and table, and its words are in
 * the form PlainPackRgb24 takes.
 */
#include "bench/plain/PlainRaster.h"

#include <cstdlib>
#include <cstring>

#include "bench/plain/PlainGeometry.h"

namespace {
int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// PlainLine has no bounds check of its own; two ends inside the rectangle keep the pixels between
// them inside as well.
bool Inside(const TPoint3D& p) {
  return p.x >= 0 && p.x < kPlainWidth && p.y >= 0 && p.y < kPlainHeight;
}

// A line is drawn whole or, with an end off the frame, not at all.
void LineIfInside(std::uint8_t* pixels, const TPoint3D& p, const TPoint3D& q) {
  if (Inside(p) && Inside(q)) PlainLine(pixels, p.x, p.y, q.x, q.y);
}
}  // namespace

void PlainLine(std::uint8_t* Pixels, int X1, int Y1, int X2, int Y2) {
  const int dx = X2 - X1, dy = Y2 - Y1;
  const int diagonalX = Sign(dx), diagonalY = Sign(dy);
  // Strictly greater: 45-degree lines and single points step along y.
  const bool xMajor = std::abs(dx) > std::abs(dy);
  const int straightX = xMajor ? diagonalX : 0, straightY = xMajor ? 0 : diagonalY;
  const int major = xMajor ? std::abs(dx) : std::abs(dy);
  const int minor = xMajor ? std::abs(dy) : std::abs(dx);
  // Half of major centres the minor steps: from (0, 0) to (5, 2) error is 2, 4, 1, 3, 0, 2 at the
  // pixels (0, 0), (1, 0), (2, 1), (3, 1), (4, 2), (5, 2).
  int error = major / 2;
  int x = X1, y = Y1;
  for (int n = 0; n <= major; ++n) {
    std::uint8_t& pixel = Pixels[y * kPlainWidth + x];
    pixel = pixel + 48 > 255 ? 255 : static_cast<std::uint8_t>(pixel + 48);
    error += minor;
    if (error < major) {
      x += straightX;
      y += straightY;
    } else {
      error -= major;
      x += diagonalX;
      y += diagonalY;
    }
  }
}

void PlainWireframes(TPlainShow& Show) {
  TPointGrid b, a;
  PlainRotate(Show.MorphB, b, Show.Angles[0], Show.Angles[1], Show.Angles[2]);
  PlainRotate(Show.MorphA, a, Show.Angles[3], Show.Angles[4], Show.Angles[5]);
  std::uint8_t* pixels = Show.Screen.data();
  // Each cell draws p's edges up and left and both diagonals, so neighbouring cells never repeat
  // an edge; those along row 0 and column 0 are left out.
  for (int r = 1; r < kGridSide; ++r) {
    for (int c = 1; c < kGridSide; ++c) {
      const int p = GridIndex(r, c), u = GridIndex(r - 1, c);
      const int l = GridIndex(r, c - 1), d = GridIndex(r - 1, c - 1);
      LineIfInside(pixels, b[p], b[u]);
      LineIfInside(pixels, b[p], b[l]);
      LineIfInside(pixels, b[p], b[d]);
      LineIfInside(pixels, b[u], b[l]);
      if (Show.CrossLinks && c <= kGridSide - 2) LineIfInside(pixels, a[p], b[u]);
      LineIfInside(pixels, a[p], a[u]);
      LineIfInside(pixels, a[p], a[l]);
      LineIfInside(pixels, a[p], a[d]);
      LineIfInside(pixels, a[u], a[l]);
    }
  }
  for (int k = 0; k < 6; ++k) Show.Angles[k] += Show.Spins[k];
}

void PlainTrail(TPlainShow& Show) {
  for (int y = 0; y < kPlainHeight; ++y) {
    // 3 divides 480 but not 640: only rows 0, 3, 6 up to 477 are read, three times each, while
    // every column is read once, x = 213, 214 and 427 taking columns 639, 2 and 1.
    const int sy = (3 * y) % kPlainHeight;
    for (int x = 0; x < kPlainWidth; ++x) {
      const int sx = (3 * x) % kPlainWidth;
      Show.Trail[y * kPlainWidth + x] =
          static_cast<std::uint8_t>(Show.Screen[sy * kPlainWidth + sx] >> 1);
    }
  }
  // Copied back only now, since the loop above still needed the old screen pixels.
  for (int y = 0; y < kPlainHeight; ++y)
    std::memcpy(&Show.Screen[y * kPlainWidth], &Show.Trail[y * kPlainWidth], kPlainWidth);
}

void PlainEase(std::array<TPlainColour, 256>& Colours, std::uint8_t Red, std::uint8_t Green,
               std::uint8_t Blue) {
  auto ease = [](std::uint8_t& v, int i, int t) {
    // With i and t both 255 the target is about 254: a channel at 255 falls to 254 and stays,
    // while one rising from 0 stops at 247, as (1729 + 254) / 8 truncates to 247.
    const double s = 7 * v + (i * t) / 256.0;
    v = static_cast<std::uint8_t>(static_cast<int>(s) / 8);
  };
  for (int i = 0; i < 256; ++i) {
    ease(Colours[i].Red, i, Red);
    ease(Colours[i].Green, i, Green);
    ease(Colours[i].Blue, i, Blue);
  }
}

void PlainPresent(const TPlainShow& Show, std::uint32_t* Picture) {
  // The 256 entries as the picture's words, as every 8-bit to 32-bit
  // conversion makes them once per draw.
  std::uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const TPlainColour& c = Show.Colours[i];
    colours[i] = std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
  }
  for (std::size_t i = 0; i < kPlainPixels; ++i) Picture[i] = colours[Show.Screen[i]];
}

void PlainPackRgb24(const std::uint32_t* Picture, std::size_t Count, std::uint8_t* Out) {
  for (std::size_t i = 0; i < Count; ++i) {
    // The casts drop the higher bits: 0x00123456 becomes 0x12, 0x34, 0x56.
    Out[3 * i] = static_cast<std::uint8_t>(Picture[i] >> 16);
    Out[3 * i + 1] = static_cast<std::uint8_t>(Picture[i] >> 8);
    Out[3 * i + 2] = static_cast<std::uint8_t>(Picture[i]);
  }
}
