/*
 * Copies the show's global state and its two pixel buffers into an object and back again.
 * TakeShowPoints runs the whole program on the headless backend and takes a copy in the tick-end
 * callback, while the buffers still hold that tick's result. Restore writes to the same globals,
 * whichever run of the show made the present buffers.
 */
#include "bench/ShowPoint.h"

#include <algorithm>
#include <cstring>

#include "geometry/Morph.h"
#include "raster/FrameBuffers.h"
#include "shell/Unit1.h"
#include "show/ShowState.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/System.h"
#include "shell/Program.h"

void TShowPoint::Take() {
  const std::size_t bytes = std::size_t{kFrameWidth} * kFrameHeight;
  // Reads both buffers as one unbroken block of a byte a pixel, with no padding between rows.
  Screen.assign(ScreenDIB->Bits, ScreenDIB->Bits + bytes);
  Trail.assign(TrailDIB->Bits, TrailDIB->Bits + bytes);
  std::copy(ScreenDIB->ColorTable, ScreenDIB->ColorTable + kColorTableSize, Colors.begin());
  // The members have the globals' names, so the leading :: is what reaches the show's own
  // variables.
  ShapeA0 = ::ShapeA0, ShapeA1 = ::ShapeA1, ShapeB0 = ::ShapeB0, ShapeB1 = ::ShapeB1;
  MorphA = ::MorphA, MorphB = ::MorphB;
  MorphWeight = ::MorphWeight, MorphStep = ::MorphStep;
  StageNo = ::StageNo, CrossLinks = ::CrossLinks;
  TintRed = ::TintRed, TintGreen = ::TintGreen, TintBlue = ::TintBlue;
  std::copy(::Angles, ::Angles + 6, Angles.begin());
  std::copy(::Spins, ::Spins + 6, Spins.begin());
}

void TShowPoint::Restore() const {
  std::memcpy(ScreenDIB->Bits, Screen.data(), Screen.size());
  std::memcpy(TrailDIB->Bits, Trail.data(), Trail.size());
  std::copy(Colors.begin(), Colors.end(), ScreenDIB->ColorTable);
  ::ShapeA0 = ShapeA0, ::ShapeA1 = ShapeA1, ::ShapeB0 = ShapeB0, ::ShapeB1 = ShapeB1;
  ::MorphA = MorphA, ::MorphB = MorphB;
  ::MorphWeight = MorphWeight, ::MorphStep = MorphStep;
  ::StageNo = StageNo, ::CrossLinks = CrossLinks;
  ::TintRed = TintRed, ::TintGreen = TintGreen, ::TintBlue = TintBlue;
  std::copy(Angles.begin(), Angles.end(), ::Angles);
  std::copy(Spins.begin(), Spins.end(), ::Spins);
}

std::vector<TShowPoint> TakeShowPoints(const std::vector<std::int64_t>& Ticks) {
  std::vector<TShowPoint> points;
  if (Ticks.empty()) return points;
  THeadlessBackend backend;
  backend.TickLimit = Ticks.back();
  // Errors are dropped here; a run that stops early shows only as fewer points than ticks asked
  // for.
  backend.OnErrorReport = [](const std::string&, const std::string&) {};
  backend.OnTickEnd = [&](std::int64_t tick) {
    // A tick listed twice still gives one point, as the callback looks for the number just once.
    if (std::find(Ticks.begin(), Ticks.end(), tick) == Ticks.end()) return;
    points.emplace_back();
    points.back().Tick = tick;
    points.back().Take();
  };
  RunProgram(backend, OrbProgram);
  return points;
}
