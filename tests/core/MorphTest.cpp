/*
 * Checks two steps on a point grid: blending two shapes by weight, and turning a shape and moving
 * it into screen space. Both cut fractions toward zero, so the expected values depend on where the
 * cut happens. The table cases fill a whole grid with one point, so that every point of the output
 * must give the same answer.
 */
#include <gtest/gtest.h>

#include "tests/core/ShowFixture.h"
#include "geometry/Morph.h"

namespace {
TPointGrid Filled(TPoint3D p) {
  TPointGrid g;
  g.fill(p);
  return g;
}

struct BlendCase {
  int weight;
  int shape0, shape1;
  int expected;
};

// The result is (weight * Shape1 + (255 - weight) * Shape0) / 256, so even two equal shapes shrink
// a little: 460 with itself gives 460 * 255 / 256 = 458.
TEST(MorphGrid, WeightsSumTo255OverADivisorOf256) {
  const BlendCase cases[] = {
      {0, 460, 12345, 458},  // weight 0 ignores Shape1 but still shrinks
      {0, -100, 0, -99},     {255, 0, -100, -99},   {128, 150, 250, 199},
      {4, -100, 0, -98},     // -98.05 toward zero, not -99
      {0, 1, 1, 0},          {255, -1, -1, 0},      {77, 100, 100, 99},
      {4, 460, 460, 458},    {250, 249, 250, 249},
  };
  for (const auto& c : cases) {
    // No case expects 9, so a point left unwritten shows. Note that the call below takes Shape1
    // before Shape0.
    TPointGrid out = Filled({9, 9, 9});
    MorphGrid(static_cast<std::uint8_t>(c.weight), Filled({c.shape1, c.shape1, c.shape1}),
              Filled({c.shape0, c.shape0, c.shape0}), out);
    for (const TPoint3D& p : out)
      ASSERT_EQ(p, (TPoint3D{c.expected, c.expected, c.expected}))
          << "weight " << c.weight << " from " << c.shape0 << " to " << c.shape1;
  }
}

TEST(MorphGrid, BlendsEachPointWithItsOwnPartner) {
  TPointGrid s0, s1, out;
  for (int k = 0; k < kGridPoints; ++k) {
    s0[k] = {k, -k, 2 * k};
    s1[k] = {0, 0, 0};
  }
  MorphGrid(0, s1, s0, out);
  for (int k = 0; k < kGridPoints; ++k)
    ASSERT_EQ(out[k], (TPoint3D{k * 255 / 256, -k * 255 / 256, 2 * k * 255 / 256})) << k;
}

TEST(MorphGrid, FirstTickCornerOfTwoPlanes) {
  TPointGrid plane, out;
  MakePlane(plane);
  MorphGrid(4, plane, plane, out);
  EXPECT_EQ(out[GridIndex(14, 14)], (TPoint3D{458, 458, 249}));
}

struct RotateCase {
  double ax, ay, az;
  TPoint3D in, out;
};

TEST(RotateGrid, TurnsAndOffsetsIntoScreenSpace) {
  const double halfPi = 1.5707963267948966;  // the double nearest pi/2
  // The offsets are 320, 240 and 128. Turning (100, 0, 0) with az 0.5 gives 87.8 and 47.9, cut to
  // 87 and 47, hence 407 and 287. The point in the last row is the blended corner from
  // FirstTickCornerOfTwoPlanes.
  const RotateCase cases[] = {
      {0, 0, 0, {150, 0, 100}, {470, 240, 228}},
      {1.3, -2.2, 0.7, {0, 0, 0}, {320, 240, 128}},
      {0, 0, 0.5, {100, 0, 0}, {407, 287, 128}},
      {0, 0, 0.5, {0, 100, 0}, {273, 327, 128}},
      {0.5, 0, 0, {0, 100, 0}, {320, 327, 175}},
      {0, 0.5, 0, {0, 0, 100}, {367, 240, 215}},
      {0, 0, halfPi, {100, 0, 0}, {320, 340, 128}},
      {0, 0, halfPi, {0, 100, 0}, {220, 240, 128}},
      {4.39, 2.96, 1.1, {150, 0, 100}, {225, 292, 271}},
      {4.39, 2.96, 1.1, {458, 458, 249}, {397, 281, 816}},
  };
  for (const auto& c : cases) {
    const TPointGrid source = Filled(c.in);
    TPointGrid out = Filled({-1, -1, -1});
    RotateGrid(source, out, c.ax, c.ay, c.az);
    EXPECT_EQ(source, Filled(c.in));
    for (const TPoint3D& p : out)
      ASSERT_EQ(p, c.out) << "angles " << c.ax << ", " << c.ay << ", " << c.az;
  }
}

TEST(RotateGrid, TruncatesBeforeTheOffset) {
  // Turning (-50, 0, 0) by a small AngleZ gives x just above -50: the
  // truncation toward zero must come before 320 is added.
  TPointGrid out;
  RotateGrid(Filled({-50, 0, 0}), out, 0, 0, 0.01);
  // The turn gives -49.9975, cut to -49. Adding 320 first would give 270.0025 and so 270 instead
  // of 271.
  EXPECT_EQ(out[0].x, 320 - 49);
  EXPECT_EQ(out[0].y, 240);  // -0.49999 truncates to 0
}
}  // namespace
