// The show's whole state at the end of a chosen tick, kept so that the
// following tick can be made again and again from the same start.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "geometry/PointGrid.h"
#include "platform/win32/Win32.h"

struct TShowPoint {
  std::int64_t Tick = 0;
  std::vector<std::uint8_t> Screen, Trail;
  std::array<RGBQUAD, kColorTableSize> Colors{};
  TPointGrid ShapeA0{}, ShapeA1{}, ShapeB0{}, ShapeB1{}, MorphA{}, MorphB{};
  std::int32_t MorphWeight = 0, MorphStep = 0;
  std::uint8_t StageNo = 0, TintRed = 0, TintGreen = 0, TintBlue = 0, CrossLinks = 0;
  std::array<double, 6> Angles{}, Spins{};

  void Take();           // from the running show
  void Restore() const;  // back into it; the buffers must exist
};

// Runs the show on the in-memory backend up to the last of Ticks (ascending)
// and keeps its state at the end of each.
std::vector<TShowPoint> TakeShowPoints(const std::vector<std::int64_t>& Ticks);
