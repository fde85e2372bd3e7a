// The point grid: 15 rows of 15 integer 3-D points, and the shapes that fill
// it. Model units are pixels; +y points down the screen.
#pragma once
#include <array>
#include <cstdint>

struct TPoint3D {
  std::int32_t x, y, z;
  friend bool operator==(const TPoint3D&, const TPoint3D&) = default;
};

constexpr int kGridSide = 15;
constexpr int kGridPoints = kGridSide * kGridSide;

// Point (row i, column j) is element 15 * i + j. The shapes built ring by
// ring (all but the plane and the cleared grid) give row i the angle
// 2*pi*i/14 about their axis, which is parallel to z, and make column j one
// ring, laid from the top (column 0) downwards; row 14 repeats row 0. A
// spindle's negative ring radius puts its points on the far side of the
// axis, and the spiky sphere scales every point, z included, by 1, 1/2 or
// 1/4, so there column 0 is not always the highest. In the plane the row
// picks x and the column y.
using TPointGrid = std::array<TPoint3D, kGridPoints>;

constexpr int GridIndex(int row, int column) {
  return kGridSide * row + column;
}

// The integer part of v, toward zero: Trunc(-47.9) = -47.
inline std::int32_t Trunc(long double v) { return static_cast<std::int32_t>(v); }

// Each fills all 225 points of Grid, reading nothing.
void MakeSphere(TPointGrid& Grid);       // radius 100 about (150, 0, 0)
void MakeSpikySphere(TPointGrid& Grid);  // radius 150, checkered spikes
void MakeTube(TPointGrid& Grid);         // radius 120, z from 100 to -140
void MakeSmallSphere(TPointGrid& Grid);  // radius 70 about (250, 0, 30)
void MakeSineSpindle(TPointGrid& Grid);  // ring radius 80 sin, two lobes
void MakeCosineSpindle(TPointGrid& Grid);  // ring radius 80 cos, two waists
void MakePlane(TPointGrid& Grid);  // 460 by 460 square at z = 250, corner at 0
void ClearGrid(TPointGrid& Grid);  // every point (0, 0, 0)
