/*
 * Rotates both point grids by the current angles, draws them cell by cell as glowing lines, and
 * only then advances the angles, so a call shows the angles it found.
 */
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
  // Both loops start at 1 because CellLines reads the row above and the column to the left.
  for (int r = 1; r < kGridSide; ++r) {
    for (int c = 1; c < kGridSide; ++c) {
      const std::array<TMeshLine, 4> cell = CellLines(r, c);
      for (const TMeshLine& l : cell) line(ProjectedB[l.From], ProjectedB[l.To]);
      if (CrossLinks != 0 && HasCrossLink(c))
        line(ProjectedA[cell[0].From], ProjectedB[cell[0].To]);
      for (const TMeshLine& l : cell) line(ProjectedA[l.From], ProjectedA[l.To]);
    }
  }

  for (int k = 0; k < kAngleCount; ++k) Angles[k] = Angles[k] + Spins[k];
}
