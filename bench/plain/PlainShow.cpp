/*
 * Sets up the show's state and advances it one tick at a time. PlainStart must come first, as it
 * sizes the pixel buffers the passes index. The blend weight swings between 0 and 255, and each
 * turn brings the next stage.
 */
#include "bench/plain/PlainShow.h"

#include "bench/plain/PlainGeometry.h"
#include "bench/plain/PlainRaster.h"

void PlainStart(TPlainShow& Show) {
  Show = TPlainShow{};
  Show.Screen.assign(kPlainPixels, 0);
  Show.Trail.assign(kPlainPixels, 0);
  for (int i = 0; i < 256; ++i) Show.Colours[i] = {0, static_cast<std::uint8_t>(i), 0, 0};
  MakePlane(Show.ShapeA0);
  MakeSphere(Show.ShapeA1);
  MakePlane(Show.ShapeB0);
  MakePlane(Show.ShapeB1);
  Show.Weight = 4;
  Show.Step = +4;
  Show.Angles = {4.39, 2.96, 1.1, 4.39, 2.96, 1.1};
}

bool PlainTick(TPlainShow& Show) {
  // The blends see the weight from before this tick's step.
  PlainMorph(Show.Weight, Show.ShapeA1, Show.ShapeA0, Show.MorphA);
  PlainMorph(Show.Weight, Show.ShapeB1, Show.ShapeB0, Show.MorphB);
  Show.Weight += Show.Step;
  // From 4 the weight reaches 256 on tick 63 and is cut to 255. Each later swing takes 64 ticks,
  // so stage 16 comes on tick 63 + 15 * 64 = 1023.
  if (Show.Weight >= 255) {
    Show.Weight = 255;
    Show.Step = -4;
    if (!PlainNextStage(Show)) return false;
  }
  if (Show.Weight <= 0) {
    Show.Weight = 0;
    Show.Step = +4;
    if (!PlainNextStage(Show)) return false;
  }
  PlainTrail(Show);
  PlainWireframes(Show);
  PlainEase(Show.Colours, Show.TintRed, Show.TintGreen, Show.TintBlue);
  return true;
}
