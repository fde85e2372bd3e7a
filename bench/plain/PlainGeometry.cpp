/*
 * Blends two point grids into one and turns a grid into screen positions, a point at a time and
 * with no state kept between calls. PlainRotate builds one matrix from the three angles, applies
 * it to every point, then moves the result by a fixed offset.
 */
#include "bench/plain/PlainGeometry.h"

#include <cmath>

void PlainMorph(std::int32_t Weight, const TPointGrid& Shape1, const TPointGrid& Shape0,
                TPointGrid& Output) {
  // The weights add up to 255 while the divisor is 256, so even equal shapes shrink a little: 100
  // and 100 give 25500 / 256 = 99.
  const std::int32_t w0 = 255 - Weight;
  for (int k = 0; k < kGridPoints; ++k) {
    Output[k].x = (w0 * Shape0[k].x + Weight * Shape1[k].x) / 256;
    Output[k].y = (w0 * Shape0[k].y + Weight * Shape1[k].y) / 256;
    Output[k].z = (w0 * Shape0[k].z + Weight * Shape1[k].z) / 256;
  }
}

void PlainRotate(const TPointGrid& Source, TPointGrid& Output, double AngleX, double AngleY,
                 double AngleZ) {
  using Ext = long double;
  // Sines and cosines are taken in extended precision and kept as doubles.
  const double cx = static_cast<double>(std::cos(static_cast<Ext>(AngleX)));
  const double cy = static_cast<double>(std::cos(static_cast<Ext>(AngleY)));
  const double cz = static_cast<double>(std::cos(static_cast<Ext>(AngleZ)));
  const double sx = static_cast<double>(std::sin(static_cast<Ext>(AngleX)));
  const double sy = static_cast<double>(std::sin(static_cast<Ext>(AngleY)));
  const double sz = static_cast<double>(std::sin(static_cast<Ext>(AngleZ)));

  // Every element is formed in extended precision, products left to right,
  // and rounded to a double once.
  double m[3][3];
  // The cast on the first factor carries the whole product in extended precision; without it each
  // step would be rounded to a double.
  m[0][0] = static_cast<double>(static_cast<Ext>(cz) * cy + static_cast<Ext>(sz) * sx * sy);
  m[0][1] = static_cast<double>(-static_cast<Ext>(sz) * cy + static_cast<Ext>(cz) * sx * sy);
  m[0][2] = static_cast<double>(static_cast<Ext>(cx) * sy);
  m[1][0] = static_cast<double>(static_cast<Ext>(sz) * cx);
  m[1][1] = static_cast<double>(static_cast<Ext>(cz) * cx);
  m[1][2] = static_cast<double>(-static_cast<Ext>(sx));
  m[2][0] = static_cast<double>(-static_cast<Ext>(sy) * cz + static_cast<Ext>(sz) * sx * cy);
  m[2][1] = static_cast<double>(static_cast<Ext>(sz) * sy + static_cast<Ext>(cz) * sx * cy);
  m[2][2] = static_cast<double>(static_cast<Ext>(cx) * cy);

  // With all angles zero the matrix is the identity, and (10, 20, 30) lands at (330, 260, 158).
  const std::int32_t offset[3] = {320, 240, 128};
  for (int k = 0; k < kGridPoints; ++k) {
    const Ext p[3] = {static_cast<Ext>(Source[k].x), static_cast<Ext>(Source[k].y),
                      static_cast<Ext>(Source[k].z)};
    std::int32_t out[3];
    for (int row = 0; row < 3; ++row) {
      const Ext sum = p[0] * m[row][0] + p[1] * m[row][1] + p[2] * m[row][2];
      // The order matters for negative sums: -0.6 becomes 0 and then 320, whereas adding first
      // would give 319.4 and so 319.
      out[row] = static_cast<std::int32_t>(sum) + offset[row];  // toward zero
    }
    // Stored only once all three sums are done from the copy in p, so Output may be the same grid
    // as Source.
    Output[k] = TPoint3D{out[0], out[1], out[2]};
  }
}
