// Blending and turning the point grids, the plain way.
#pragma once
#include <cstdint>

#include "geometry/PointGrid.h"

// Each coordinate ((255 - Weight) * Shape0 + Weight * Shape1) / 256, the
// quotient toward zero.
void PlainMorph(std::int32_t Weight, const TPointGrid& Shape1, const TPointGrid& Shape0,
                TPointGrid& Output);

// About z by AngleZ, then x by AngleX, then y by AngleY; origin to (320, 240),
// depth offset 128. Sums in extended precision, truncated before the offset.
void PlainRotate(const TPointGrid& Source, TPointGrid& Output, double AngleX, double AngleY,
                 double AngleZ);
