/*
 * Checks the point grids that the shape generators write, partly against tables of whole numbers
 * and partly against properties such as rings that close. A generator fills a grid owned by the
 * caller, and the tests get one through Made or, to compare two results, call the generator
 * directly. Points are read back with GridIndex(row, column). In the ring shapes a row is a step
 * round the axis and a column a step along it, so z follows from the column alone, except in the
 * spiky sphere.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/ShowFixture.h"
#include "geometry/PointGrid.h"

namespace {
using Generator = void (*)(TPointGrid&);

struct NamedShape {
  const char* name;
  Generator make;
};

// The closing test and the every-point test loop over this table, so a generator added here must
// pass both. One that is not a closed ring also has to be skipped by the closing test.
const NamedShape kShapes[] = {
    {"MakeSphere", MakeSphere},           {"MakeSpikySphere", MakeSpikySphere},
    {"MakeTube", MakeTube},               {"MakeSmallSphere", MakeSmallSphere},
    {"MakeSineSpindle", MakeSineSpindle}, {"MakeCosineSpindle", MakeCosineSpindle},
    {"MakePlane", MakePlane},             {"ClearGrid", ClearGrid},
};

// The odd starting values make a skipped point show up: it would still read (12345, -6789, 4242),
// which no table here expects.
TPointGrid Made(Generator make) {
  TPointGrid g;
  g.fill(TPoint3D{12345, -6789, 4242});  // whatever a slot held before
  make(g);
  return g;
}

struct ExactPoint {
  Generator make;
  int row, column;
  TPoint3D expected;
};

// Points whose exact value lies close to a whole number, or which truncate
// negative values toward zero, are where a careless evaluation goes wrong.
const ExactPoint kExactPoints[] = {
    {MakeSphere, 0, 0, {150, 0, 100}},       {MakeSphere, 0, 7, {150, 100, 0}},
    {MakeSphere, 7, 7, {150, -100, 0}},      {MakeSphere, 1, 1, {172, 46, 85}},
    {MakeSphere, 3, 7, {247, 22, 0}},        {MakeSphere, 7, 8, {150, -98, -14}},
    {MakeSphere, 2, 12, {204, 43, -71}},     {MakeSphere, 14, 14, {150, 0, -100}},
    {MakeSpikySphere, 0, 0, {150, 0, 32}},   {MakeSpikySphere, 1, 1, {183, 69, 106}},
    {MakeSpikySphere, 0, 7, {150, 75, -11}}, {MakeSpikySphere, 7, 7, {150, -150, -22}},
    {MakeSpikySphere, 3, 7, {296, 33, -22}}, {MakeSpikySphere, 1, 14, {150, 0, -86}},
    {MakeSpikySphere, 2, 3, {198, 38, 31}},  {MakeSpikySphere, 5, 6, {208, -46, 0}},
    {MakeTube, 0, 0, {150, 120, 100}},       {MakeTube, 1, 0, {202, 108, 100}},
    {MakeTube, 7, 7, {150, -120, -20}},      {MakeTube, 2, 9, {243, 74, -54}},
    {MakeTube, 10, 5, {34, -26, 14}},        {MakeTube, 3, 14, {266, 26, -140}},
    {MakeSmallSphere, 0, 0, {250, 0, 100}},  {MakeSmallSphere, 2, 7, {304, 43, 30}},
    {MakeSmallSphere, 7, 7, {250, -70, 30}}, {MakeSmallSphere, 5, 3, {294, -35, 70}},
    {MakeSmallSphere, 0, 14, {250, 0, -40}}, {MakeSineSpindle, 0, 0, {150, 0, 100}},
    {MakeSineSpindle, 0, 3, {150, 77, 65}},  {MakeSineSpindle, 2, 2, {198, 38, 77}},
    {MakeSineSpindle, 1, 8, {135, -31, 8}},  {MakeSineSpindle, 9, 12, {198, 38, -37}},
    {MakeSineSpindle, 9, 2, {102, -38, 77}}, {MakeCosineSpindle, 0, 0, {150, 80, 100}},
    {MakeCosineSpindle, 7, 7, {150, 80, 20}}, {MakeCosineSpindle, 1, 7, {116, -72, 20}},
    {MakeCosineSpindle, 3, 3, {167, 3, 65}}, {MakeCosineSpindle, 10, 11, {133, -3, -25}},
    {MakeCosineSpindle, 0, 14, {150, 80, -60}}, {MakePlane, 0, 0, {0, 0, 250}},
    {MakePlane, 1, 1, {32, 32, 250}},        {MakePlane, 7, 7, {230, 230, 250}},
    {MakePlane, 3, 13, {98, 427, 250}},      {MakePlane, 13, 2, {427, 65, 250}},
    {MakePlane, 14, 14, {460, 460, 250}},
};

TEST(Shapes, ExactPoints) {
  for (const auto& p : kExactPoints) {
    const TPointGrid g = Made(p.make);
    EXPECT_EQ(g[GridIndex(p.row, p.column)], p.expected)
        << "row " << p.row << " column " << p.column;
  }
}

TEST(Shapes, RingZByColumn) {
  // Each list holds z for columns 0 to 14, cut toward zero rather than rounded down. The tube
  // drops 240 over 14 steps, so column 1 is 100 - 17.14 = 82.86, giving 82, and column 6 is 100 -
  // 102.86 = -2.86, giving -2 and not -3.
  const std::vector<std::pair<Generator, std::vector<int>>> columns = {
      {MakeSphere, {100, 85, 71, 57, 42, 28, 14, 0, -14, -28, -42, -57, -71, -85, -100}},
      {MakeTube, {100, 82, 65, 48, 31, 14, -2, -20, -37, -54, -71, -88, -105, -122, -140}},
      {MakeSmallSphere, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, -10, -20, -30, -40}},
      {MakeSineSpindle, {100, 88, 77, 65, 54, 42, 31, 20, 8, -2, -14, -25, -37, -48, -60}},
      {MakeCosineSpindle, {100, 88, 77, 65, 54, 42, 31, 20, 8, -2, -14, -25, -37, -48, -60}},
  };
  for (const auto& [make, zs] : columns) {
    const TPointGrid g = Made(make);
    for (int i = 0; i < kGridSide; ++i)
      for (int j = 0; j < kGridSide; ++j)
        ASSERT_EQ(g[GridIndex(i, j)].z, zs[j]) << "row " << i << " column " << j;
  }
}

TEST(Shapes, SpikySphereZIsScaledBeforeTruncation) {
  // 128 - j * 150 / 7, times the spike factor, then truncated.
  const double before[] = {128, 106.571, 85.143, 63.714, 42.286, 20.857, -0.571, -22,
                           -43.429, -64.857, -86.286, -107.714, -129.143, -150.571, -172};
  const TPointGrid g = Made(MakeSpikySphere);
  for (int i = 0; i < kGridSide; ++i)
    for (int j = 0; j < kGridSide; ++j) {
      // An even row and an even column each halve the point. At row 0, column 0 that gives 128 *
      // 0.25 = 32; at row 0, column 1 it gives 106.571 * 0.5 = 53.29, cut to 53.
      const double s = (i % 2 ? 1.0 : 0.5) * (j % 2 ? 1.0 : 0.5);
      ASSERT_EQ(g[GridIndex(i, j)].z, static_cast<int>(before[j] * s))
          << "row " << i << " column " << j;
    }
}

// The 460 units are split into 14 steps of 32.857 and each product is cut on its own, so the gaps
// are not all equal: 230 at step 7, then 262.86 gives 262. The row sets x and the column sets y.
TEST(Shapes, PlaneSteps) {
  const int steps[] = {0, 32, 65, 98, 131, 164, 197, 230, 262, 295, 328, 361, 394, 427, 460};
  const TPointGrid g = Made(MakePlane);
  for (int i = 0; i < kGridSide; ++i)
    for (int j = 0; j < kGridSide; ++j)
      ASSERT_EQ(g[GridIndex(i, j)], (TPoint3D{steps[i], steps[j], 250}));
}

TEST(Shapes, RingShapesCloseAndPolesCollapse) {
  for (const auto& s : kShapes) {
    // The plane is no ring: its row 0 has x = 0 and its row 14 has x = 460. A cleared grid would
    // pass without proving anything.
    if (s.make == MakePlane || s.make == ClearGrid) continue;
    const TPointGrid g = Made(s.make);
    for (int j = 0; j < kGridSide; ++j)
      EXPECT_EQ(g[GridIndex(14, j)], g[GridIndex(0, j)]) << s.name << " column " << j;
  }
  // Only shapes whose radius is zero at both ends belong here. The tube is open: at column 0 its
  // row 0 is (150, 120, 100) but its row 1 is (202, 108, 100).
  for (Generator make : {MakeSphere, MakeSmallSphere, MakeSineSpindle}) {
    const TPointGrid g = Made(make);
    for (int i = 0; i < kGridSide; ++i)
      for (int j : {0, 14}) EXPECT_EQ(g[GridIndex(i, j)], g[GridIndex(0, j)]);
  }
  // The spike factor scales z too, so the spiky sphere's poles alternate.
  const TPointGrid spiky = Made(MakeSpikySphere);
  for (int i = 0; i < kGridSide; ++i)
    EXPECT_EQ(spiky[GridIndex(i, 0)], (TPoint3D{150, 0, i % 2 ? 64 : 32})) << i;
}

// The radius passes through zero at column 7, halfway from z = 100 to z = -60, and changes sign
// there. Row 9 therefore lies at (102, -38) in column 2 but at (198, 38) in column 12, the
// opposite side of the axis.
TEST(Shapes, SineSpindleWaistIsOnePoint) {
  const TPointGrid g = Made(MakeSineSpindle);
  for (int i = 0; i < kGridSide; ++i)
    EXPECT_EQ(g[GridIndex(i, 7)], (TPoint3D{150, 0, 20}));
}

// The two grids start out different in x, y and z at every point, so a coordinate that a generator
// left alone, or worked out from the old contents, would make them unequal.
TEST(Shapes, EveryGeneratorWritesEveryPointTheSameEachTime) {
  for (const auto& s : kShapes) {
    TPointGrid a, b;
    a.fill(TPoint3D{1, 2, 3});
    b.fill(TPoint3D{-7, 8, -9});
    s.make(a);
    s.make(b);
    EXPECT_EQ(a, b) << s.name;
  }
  TPointGrid cleared = Made(ClearGrid);
  for (const TPoint3D& p : cleared) ASSERT_EQ(p, (TPoint3D{0, 0, 0}));
}
}  // namespace
