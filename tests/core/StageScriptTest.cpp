/*
 * Steps through the show's script with NextStage and compares the global state it leaves with a
 * table. That state is the stage counter, the two shape slots of each of the objects A and B,
 * their spins, the tint and the cross links. Every test starts from the fixture's reset and
 * start-up shapes, and since a stage may leave a slot as it was, the expected values hold only
 * when the stages run in order from 1.
 */
#include <gtest/gtest.h>

#include <array>

#include "tests/core/ShowFixture.h"
#include "geometry/Morph.h"
#include "show/ShowState.h"
#include "show/StageScript.h"

namespace {
using Generator = void (*)(TPointGrid&);
using Triple = std::array<double, 3>;
using Tint3 = std::array<int, 3>;

// The grid is not filled beforehand, so this relies on the generator writing every point.
TPointGrid Made(Generator g) {
  TPointGrid grid;
  g(grid);
  return grid;
}

struct Stage {
  Generator a0, a1, b0, b1;  // what each slot holds after the stage
  Triple spinA, spinB;
  Tint3 tint;
  bool crossLinks;
};

// The state after each of stages 1 to 15, starting from the shapes that
// start-up loads (plane, sphere, plane, plane).
const Stage kStages[] = {
    {MakeSphere, MakeSphere, MakePlane, MakePlane, {0.01, 0.03, 0.05}, {0, 0, 0}, {255, 255, 0}, false},
    {MakeSphere, MakeSineSpindle, MakePlane, MakePlane, {0.01, 0.04, 0.05}, {0, 0, 0}, {255, 255, 0}, false},
    {MakeCosineSpindle, MakeSineSpindle, MakePlane, MakePlane, {0.02, 0.08, 0.05}, {0, 0, 0}, {255, 255, 0}, false},
    {MakeCosineSpindle, MakeSphere, MakePlane, MakeSphere, {0.01, 0.04, 0.02}, {0, 0, 0}, {255, 255, 0}, false},
    {MakeSphere, MakeSphere, MakeSphere, MakeSphere, {0.01, 0.04, 0.02}, {0.01, 0.04, 0.02}, {255, 128, 128}, false},
    {MakeSphere, MakeSmallSphere, MakeSphere, MakeSmallSphere, {0.02, 0.1, 0.04}, {0.08, 0.02, 0.04}, {255, 0, 0}, true},
    {MakeSmallSphere, MakeSmallSphere, MakeSmallSphere, MakeSmallSphere, {0.02, 0.1, 0.04}, {0.08, 0.02, 0.04}, {128, 0, 128}, true},
    {MakeSmallSphere, MakeSineSpindle, MakeSmallSphere, MakeCosineSpindle, {0.02, 0.1, 0.04}, {0.08, 0.02, 0.04}, {0, 0, 255}, true},
    {MakeSmallSphere, MakeSineSpindle, MakeSmallSphere, MakeCosineSpindle, {0.02, 0.1, 0.04}, {0.08, 0.02, 0.04}, {0, 0, 255}, true},
    {MakeSmallSphere, MakePlane, MakeSmallSphere, MakeSphere, {0.02, 0.1, 0.04}, {0.08, 0.02, 0.04}, {0, 0, 255}, true},
    {MakeSmallSphere, MakePlane, MakeTube, MakeSphere, {0.02, 0.1, 0.04}, {0.08, 0.02, 0.04}, {128, 128, 0}, true},
    {MakeSmallSphere, MakeSpikySphere, MakeTube, MakeSpikySphere, {0.02, 0.1, 0.04}, {0.08, 0.02, 0.04}, {255, 255, 0}, true},
    {MakeSpikySphere, MakeSpikySphere, MakeSpikySphere, MakeSpikySphere, {0.04, 0.1, 0.06}, {0.08, 0.02, 0.08}, {255, 255, 0}, false},
    {MakeSpikySphere, MakeSpikySphere, MakeSpikySphere, MakeSpikySphere, {0.04, 0.1, 0.06}, {0.08, 0.02, 0.08}, {128, 255, 0}, false},
    {ClearGrid, MakeSpikySphere, ClearGrid, MakeSpikySphere, {0.02, 0.1, 0.04}, {0.08, 0.02, 0.04}, {0, 255, 0}, false},
};

// The shapes and settings are globals, so they are reset before each test and again afterwards,
// which keeps one test's stages out of the next. The shapes are loaded after the reset, as the
// table's first row builds on them.
class StageScript : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShowToProgramStart();
    MakePlane(ShapeA0);
    MakeSphere(ShapeA1);
    MakePlane(ShapeB0);
    MakePlane(ShapeB1);
  }
  void TearDown() override { ResetShowToProgramStart(); }
};

TEST_F(StageScript, StagesOneToFifteen) {
  for (int n = 1; n <= 15; ++n) {
    // Row n - 1 is the whole state after n calls, including what earlier stages left. Stage 2, for
    // instance, changes A1 to the sine spindle while A0 is still the sphere from stage 1.
    const Stage& s = kStages[n - 1];
    NextStage();
    SCOPED_TRACE("stage " + std::to_string(n));
    EXPECT_EQ(StageNo, n);
    EXPECT_EQ(ShapeA0, Made(s.a0));
    EXPECT_EQ(ShapeA1, Made(s.a1));
    EXPECT_EQ(ShapeB0, Made(s.b0));
    EXPECT_EQ(ShapeB1, Made(s.b1));
    // Object A's spins are the second three entries and object B's the first three. They are
    // compared exactly, without a tolerance.
    EXPECT_EQ((Triple{Spins[3], Spins[4], Spins[5]}), s.spinA);
    EXPECT_EQ((Triple{Spins[0], Spins[1], Spins[2]}), s.spinB);
    EXPECT_EQ((Tint3{TintRed, TintGreen, TintBlue}), s.tint);
    EXPECT_EQ(CrossLinks != 0, s.crossLinks);
  }
}

TEST_F(StageScript, NoStageForSeventeenToZeroAndTheCounterWraps) {
  StageNo = 16;  // as after a closing picture that could not be shown
  // Stages 1 to 15 never set these two values, so finding them unchanged later shows that no such
  // stage ran in between.
  Spins[0] = 0.5;
  TintRed = 9;
  const TPointGrid a0 = ShapeA0;
  // These 240 calls take the counter from 16 up to 255 and then, at 256, round to 0.
  for (int n = 17; n <= 256; ++n) NextStage();
  EXPECT_EQ(StageNo, 0);
  EXPECT_EQ(Spins[0], 0.5);
  EXPECT_EQ(TintRed, 9);
  EXPECT_EQ(ShapeA0, a0);
  NextStage();  // the 257th call
  EXPECT_EQ(StageNo, 1);
  EXPECT_EQ(Spins[3], 0.01);
  // The slot held the plane until now, so the sphere shows that stage 1 really ran again.
  EXPECT_EQ(ShapeA0, Made(MakeSphere));
}

TEST_F(StageScript, ReloadingAnOnScreenSlotChangesNothing) {
  // Stages 1 to 4 reload object A's visible slot with the generator that
  // already filled it.
  const TPointGrid a1 = ShapeA1;
  NextStage();  // at 255: A1 is on screen
  EXPECT_EQ(ShapeA1, a1);
  // This copy has to wait until stage 1 has run, because that stage replaces the plane in A0 with
  // the sphere that stage 2 then loads again.
  const TPointGrid a0 = ShapeA0;
  NextStage();  // at 0: A0 is on screen
  EXPECT_EQ(ShapeA0, a0);
}
}  // namespace
