#include "raster/Wireframe.h"

#include "geometry/Morph.h"
#include "raster/GlowLine.h"
#include "show/ShowState.h"

void DrawWireframes(TFastDIB& Target) {
  TPointGrid ProjectedB, ProjectedA;
  RotateGrid(MorphB, ProjectedB, Angles[0], Angles[1], Angles[2]);
  RotateGrid(MorphA, ProjectedA, Angles[3], Angles[4], Angles[5]);

  auto line = [&](const TPoint3D& p, const TPoint3D& q) {
    DrawLineIfInside(p.x, p.y, q.x, q.y, Target);
  };
  // Cell (r, c) joins (r, c) to the point above, to the left and diagonally
  // up-left, plus the other diagonal; row 0 and column 0 get no edges.
  for (int r = 1; r < kGridSide; ++r) {
    for (int c = 1; c < kGridSide; ++c) {
      const int p = GridIndex(r, c), u = GridIndex(r - 1, c);
      const int l = GridIndex(r, c - 1), d = GridIndex(r - 1, c - 1);
      line(ProjectedB[p], ProjectedB[u]);
      line(ProjectedB[p], ProjectedB[l]);
      line(ProjectedB[p], ProjectedB[d]);
      line(ProjectedB[u], ProjectedB[l]);
      if (CrossLinks != 0 && c <= kGridSide - 2)
        line(ProjectedA[p], ProjectedB[u]);
      line(ProjectedA[p], ProjectedA[u]);
      line(ProjectedA[p], ProjectedA[l]);
      line(ProjectedA[p], ProjectedA[d]);
      line(ProjectedA[u], ProjectedA[l]);
    }
  }

  for (int k = 0; k < kAngleCount; ++k) Angles[k] = Angles[k] + Spins[k];
}
