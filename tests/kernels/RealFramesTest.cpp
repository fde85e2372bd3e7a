#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/kernels/Reference.h"
#include "geometry/Morph.h"
#include "raster/FrameBuffers.h"
#include "raster/GlowLine.h"
#include "raster/Trail.h"
#include "raster/Wireframe.h"
#include "shell/Unit1.h"
#include "show/ShowState.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/System.h"
#include "shell/Program.h"

namespace {
constexpr int kEvery = 5;      // ticks between checks
constexpr int kLastTick = 1022;  // the tick before the closing picture

// The show's own frames, checked as it runs: what reached the window is the
// frame through its colour table, the next trail built from it matches the
// rule, and the mesh lines of the next pose land where the rule puts them.
TEST(RealFrames, FastPassesMatchTheRulesThroughTheWholeShow) {
  THeadlessBackend backend;
  backend.TickLimit = kLastTick;
  backend.OnErrorReport = [](const std::string&, const std::string&) {};
  std::vector<std::uint32_t> expected(kFrameWidth * kFrameHeight);
  TTestFrame trail, referenceTrail, fastLines, slowLines;
  int checked = 0;
  backend.OnTickEnd = [&](std::int64_t tick) {
    if (tick % kEvery != 0 && tick != 1) return;
    ++checked;
    ReferencePresent(*ScreenDIB, expected.data());
    ASSERT_EQ(backend.Window(), expected) << "presented frame, tick " << tick;

    TFastDIB* const showTrail = TrailDIB;
    TrailDIB = &trail.dib;
    BuildTrail();
    TrailDIB = showTrail;
    ReferenceTrail(*ScreenDIB, referenceTrail.dib);
    ASSERT_TRUE(SamePixels(trail.dib, referenceTrail.dib)) << "trail, tick " << tick;

    TPointGrid b, a;
    RotateGrid(MorphB, b, Angles[0], Angles[1], Angles[2]);
    RotateGrid(MorphA, a, Angles[3], Angles[4], Angles[5]);
    std::memcpy(fastLines.dib.Bits, ScreenDIB->Bits, kFrameWidth * kFrameHeight);
    std::memcpy(slowLines.dib.Bits, ScreenDIB->Bits, kFrameWidth * kFrameHeight);
    auto inside = [](const TPoint3D& p) {
      return p.x >= 0 && p.x < kFrameWidth && p.y >= 0 && p.y < kFrameHeight;
    };
    for (const TPointGrid* g : {&b, &a})
      for (int r = 1; r < kGridSide; ++r)
        for (int c = 1; c < kGridSide; ++c)
          for (const TMeshLine& l : CellLines(r, c)) {
            const TPoint3D &from = (*g)[l.From], &to = (*g)[l.To];
            if (inside(from) && inside(to)) {
              DrawGlowLine(from.x, from.y, to.x, to.y, fastLines.dib);
              ReferenceGlowLine(from.x, from.y, to.x, to.y, slowLines.dib);
            }
          }
    ASSERT_TRUE(SamePixels(fastLines.dib, slowLines.dib)) << "mesh lines, tick " << tick;
  };
  RunProgram(backend, OrbProgram);
  EXPECT_EQ(backend.Ticks(), kLastTick);
  EXPECT_GT(checked, kLastTick / kEvery);
}
}  // namespace
