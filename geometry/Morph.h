// The grid slots, the blend of two shapes, and the turn into screen space.
#pragma once
#include <cstdint>

#include "geometry/PointGrid.h"

// Each object's shape at blend weight 0 and at 255, and its current blend.
// Zero at program start.
extern TPointGrid ShapeA0, ShapeA1, ShapeB0, ShapeB1;
extern TPointGrid MorphA, MorphB;

// Output = ((255 - Weight) * Shape0 + Weight * Shape1) / 256 per coordinate,
// the quotient taken toward zero.
void MorphGrid(std::uint8_t Weight, const TPointGrid& Shape1,
               const TPointGrid& Shape0, TPointGrid& Output);

// Turns Source about z by AngleZ, then about x by AngleX, then about y by
// AngleY (radians), and moves the model origin to pixel (320, 240) with depth
// offset 128. Output's x and y are pixel column and row.
void RotateGrid(const TPointGrid& Source, TPointGrid& Output, double AngleX,
                double AngleY, double AngleZ);

// Where the model origin lands.
constexpr int kScreenCenterX = 320;
constexpr int kScreenCenterY = 240;
constexpr int kDepthOffset = 128;
