#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/core/FrameFixture.h"
#include "tests/core/ShowFixture.h"
#include "geometry/Morph.h"
#include "raster/Wireframe.h"
#include "show/ShowState.h"

namespace {
// A 20-pixel lattice for object B with the angles at 0: point (r, c) lands
// on pixel (120 + 20c, 40 + 20r). Object A sits on the centre pixel.
class Wireframe : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShowToProgramStart();
    for (int r = 0; r < kGridSide; ++r)
      for (int c = 0; c < kGridSide; ++c) MorphB[GridIndex(r, c)] = {-200 + 20 * c, -200 + 20 * r, 0};
  }
  void TearDown() override { ResetShowToProgramStart(); }
  Frame frame;
};

TEST_F(Wireframe, RowZeroAndColumnZeroHaveNoEdges) {
  DrawWireframes(frame.dib);
  EXPECT_EQ(frame.dib.ReadPixel(40, 130), 0);   // row 0, between columns 0 and 1
  EXPECT_EQ(frame.dib.ReadPixel(50, 120), 0);   // column 0, between rows 0 and 1
  EXPECT_EQ(frame.dib.ReadPixel(60, 130), 48);  // row 1, between columns 0 and 1
  EXPECT_EQ(frame.dib.ReadPixel(50, 140), 48);  // column 1, between rows 0 and 1
  EXPECT_EQ(frame.dib.ReadPixel(50, 130), 96);  // both diagonals of cell (1, 1)
  EXPECT_EQ(frame.dib.ReadPixel(40, 120), 48);  // point (0, 0): one diagonal only
  EXPECT_EQ(frame.dib.ReadPixel(180, 260), 255);  // inner point: eight lines
  EXPECT_EQ(frame.dib.ReadPixel(240, 320), 255);  // object A, all on one pixel
}

TEST_F(Wireframe, CrossLinksJoinAToBOneRowUpButNeverFromColumn14) {
  for (int r = 0; r < kGridSide; ++r) MorphB[GridIndex(r, 14)] = {-200, 100, 0};  // pixel (120, 340)
  for (int r = 0; r < kGridSide; ++r)
    for (int c = 0; c < 14; ++c) MorphB[GridIndex(r, c)] = {-200, -200, 0};  // pixel (120, 40)
  DrawWireframes(frame.dib);
  EXPECT_EQ(frame.dib.ReadPixel(140, 220), 0);  // halfway from A to B's columns 0..13

  Frame linked;
  CrossLinks = 7;  // any non-zero value counts
  DrawWireframes(linked.dib);
  EXPECT_EQ(linked.dib.ReadPixel(140, 220), 255);
  EXPECT_EQ(linked.dib.ReadPixel(290, 220), 0);  // halfway to B's column 14: never linked
}

TEST_F(Wireframe, AnglesAdvanceAfterTheFrameIsDrawn) {
  for (int k = 0; k < kAngleCount; ++k) Angles[k] = 0.1 * k;
  Frame still;
  DrawWireframes(still.dib);
  for (int k = 0; k < kAngleCount; ++k) EXPECT_EQ(Angles[k], 0.1 * k);

  for (int k = 0; k < kAngleCount; ++k) {
    Angles[k] = 0.1 * k;
    Spins[k] = 0.01 * (k + 1);
  }
  DrawWireframes(frame.dib);
  EXPECT_EQ(std::memcmp(frame.dib.Bits, still.dib.Bits, 640 * 480), 0);
  for (int k = 0; k < kAngleCount; ++k) EXPECT_EQ(Angles[k], 0.1 * k + 0.01 * (k + 1));
}

// Angles[0..2] are RotateGrid's three angles for object B, Angles[3..5] for
// object A. With one angle set at a time, the frame is the one drawn with all
// angles 0 and that object turned beforehand by that angle in that place.
TEST_F(Wireframe, ObjectBTurnsByAngles0To2AndObjectAByAngles3To5) {
  MakeSphere(MorphB);
  MakeTube(MorphA);
  const TPointGrid shapeB = MorphB, shapeA = MorphA;
  Frame still;
  DrawWireframes(still.dib);
  constexpr double kTurn = 0.7;  // radians; no symmetry of either shape maps it onto itself
  for (int k = 0; k < kAngleCount; ++k) {
    SCOPED_TRACE("Angles[" + std::to_string(k) + "]");
    Angles[k] = kTurn;
    Frame turned;
    DrawWireframes(turned.dib);
    Angles[k] = 0;

    double turn[3] = {0, 0, 0};
    turn[k % 3] = kTurn;
    TPointGrid& object = k < 3 ? MorphB : MorphA;
    TPointGrid before;
    RotateGrid(object, before, turn[0], turn[1], turn[2]);
    for (TPoint3D& p : before) p = {p.x - kScreenCenterX, p.y - kScreenCenterY, p.z - kDepthOffset};
    object = before;
    Frame expected;
    DrawWireframes(expected.dib);
    MorphB = shapeB;
    MorphA = shapeA;

    EXPECT_NE(std::memcmp(turned.dib.Bits, still.dib.Bits, 640 * 480), 0) << "the turn shows";
    EXPECT_EQ(std::memcmp(turned.dib.Bits, expected.dib.Bits, 640 * 480), 0);
  }
}
}  // namespace
