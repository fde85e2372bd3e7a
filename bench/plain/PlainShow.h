// The whole show's frames made the plain way, for the capture and the live
// window to be measured against: one thread, straightforward loops over the
// pixels, no tables, no vector instructions. It shares only the point grid
// type and the shape generators with the show; every pass of a frame is
// written out here again from the show's rules.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/PointGrid.h"

constexpr int kPlainWidth = 640;
constexpr int kPlainHeight = 480;
constexpr std::size_t kPlainPixels = std::size_t{kPlainWidth} * kPlainHeight;
// Tick 1023 brings the last stage, the closing picture, which the plain show
// does not make: its frames are those of ticks 1 to 1022.
constexpr int kPlainFrames = 1022;

// A colour-table entry in its memory order: blue, green, red, reserved.
struct TPlainColour {
  std::uint8_t Blue, Green, Red, Reserved;
};

struct TPlainShow {
  std::vector<std::uint8_t> Screen, Trail;  // 640 by 480 indices, rows top-down
  std::array<TPlainColour, 256> Colours{};  // Screen's colour table
  TPointGrid ShapeA0{}, ShapeA1{}, ShapeB0{}, ShapeB1{}, MorphA{}, MorphB{};
  std::int32_t Weight = 0, Step = 0;
  std::uint8_t Stage = 0;
  std::array<double, 6> Angles{}, Spins{};  // 0..2 object B, 3..5 object A
  std::uint8_t TintRed = 0, TintGreen = 255, TintBlue = 0;
  bool CrossLinks = false;
};

// The state after start-up: green ramp, planes and a sphere, weight 4.
void PlainStart(TPlainShow& Show);

// One tick in the show's order. False on the tick that brings the closing
// picture: nothing is drawn then and the show is over.
bool PlainTick(TPlainShow& Show);

// The stage script: stages 1 to 15 load shapes and set spins, tint and
// cross-links. False for the closing stage, 16.
bool PlainNextStage(TPlainShow& Show);
