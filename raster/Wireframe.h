// Both objects drawn as meshes of glowing lines, then turned by their spins.
#pragma once
#include <array>

#include "platform/fastdib/FastDIB.h"
#include "geometry/PointGrid.h"

// One line of a mesh, from one grid point to another (grid indices). Which
// end comes first decides the pixels the line covers.
struct TMeshLine {
  int From, To;
};

// The mesh of an object is made of cells (Row, Column), both from 1 to 14.
// Each joins its point to the point above, the point to the left and the
// point diagonally above-left, then the point above to the point to the
// left: the edges along rows and columns 1 to 14 and both diagonals. Row 0
// and column 0 start no cell, so their own edges are never drawn.
constexpr std::array<TMeshLine, 4> CellLines(int Row, int Column) {
  const int p = GridIndex(Row, Column), u = GridIndex(Row - 1, Column);
  const int l = GridIndex(Row, Column - 1), d = GridIndex(Row - 1, Column - 1);
  return {{{p, u}, {p, l}, {p, d}, {u, l}}};
}

// While CrossLinks is set, cells of columns 1 to 13 also join object A's
// point to object B's point above it: the first of CellLines, from one
// object to the other.
constexpr bool HasCrossLink(int Column) { return Column <= kGridSide - 2; }

// Projects MorphB and MorphA, draws each cell's four lines of object B, its
// cross-link while CrossLinks is set, and its four lines of object A into
// Target, then adds Spins to Angles.
void DrawWireframes(TFastDIB& Target);
