// Speed of the frame tick and of each of its passes, on the in-memory
// backend, from three points of the show; each against the plain memory
// traffic its bytes need, and the palette draw against SDL's own blit. The
// picture is drawn in the window's own memory, as on the live display, so a
// tick's Refresh copies nothing and no window copy counts in its floor.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/RatioTable.h"
#include "bench/ScaleBench.h"
#include "bench/ShowPoint.h"
#include "geometry/Morph.h"
#include "platform/midas/MidasOutput.h"
#include "raster/FrameBuffers.h"
#include "raster/GlowLine.h"
#include "raster/Palette.h"
#include "raster/Trail.h"
#include "raster/Wireframe.h"
#include "shell/Unit1.h"
#include "show/ShowState.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/System.h"

namespace {
// Where the bench starts the next tick: planes early on, spheres with
// cross-links, spiky spheres.
struct TPointName {
  std::int64_t Tick;
  const char* Name;
};
constexpr TPointName kPoints[] = {{10, "plane"}, {450, "crosslinks"}, {900, "spiky"}};
constexpr int kPassPoint = 1;  // the point the single passes are timed at

constexpr std::size_t kFrameBytes = std::size_t{kFrameWidth} * kFrameHeight;
constexpr std::size_t kBandBytes = kFrameBytes / 3;
constexpr std::size_t kPictureBytes = kFrameBytes * sizeof(std::uint32_t);

std::vector<TShowPoint> g_points;

std::string At(const char* what, int point) {
  return std::string(what) + "@" + std::to_string(kPoints[point].Tick) + "/" +
         kPoints[point].Name;
}

// Pixels the two meshes visit from this point: the sum of L + 1 over the
// lines with both ends inside, as DrawWireframes asks for them.
std::size_t WirePixels(const TShowPoint& p) {
  TPointGrid b, a;
  RotateGrid(p.MorphB, b, p.Angles[0], p.Angles[1], p.Angles[2]);
  RotateGrid(p.MorphA, a, p.Angles[3], p.Angles[4], p.Angles[5]);
  std::size_t pixels = 0;
  auto line = [&](const TPoint3D& s, const TPoint3D& t) {
    auto in = [](const TPoint3D& q) {
      return q.x >= 0 && q.x < kFrameWidth && q.y >= 0 && q.y < kFrameHeight;
    };
    if (in(s) && in(t)) pixels += std::max(std::abs(s.x - t.x), std::abs(s.y - t.y)) + 1;
  };
  for (int r = 1; r < kGridSide; ++r)
    for (int c = 1; c < kGridSide; ++c) {
      const std::array<TMeshLine, 4> cell = CellLines(r, c);
      for (const TPointGrid* g : {&b, &a})
        for (const TMeshLine& l : cell) line((*g)[l.From], (*g)[l.To]);
      if (p.CrossLinks != 0 && HasCrossLink(c)) line(a[cell[0].From], b[cell[0].To]);
    }
  return pixels;
}

std::uint32_t* Canvas() { return Form1->Image1->Canvas()->Handle()->Pixels; }

// --- The show's own passes -------------------------------------------------

void Tick(benchmark::State& state, int point) {
  for (auto _ : state) {
    state.PauseTiming();
    g_points[point].Restore();
    state.ResumeTiming();
    Form1->Timer1Timer(nullptr);
  }
}

void Trail(benchmark::State& state) {
  g_points[kPassPoint].Restore();
  for (auto _ : state) BuildTrail();
}

void Copy(benchmark::State& state) {
  g_points[kPassPoint].Restore();
  for (auto _ : state) CopyRows(*TrailDIB, *ScreenDIB, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
}

void TrailPair(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    g_points[kPassPoint].Restore();
    state.ResumeTiming();
    BuildTrail();
    CopyRows(*TrailDIB, *ScreenDIB, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
  }
}

void Wire(benchmark::State& state, int point) {
  for (auto _ : state) {
    state.PauseTiming();
    g_points[point].Restore();
    state.ResumeTiming();
    DrawWireframes(*ScreenDIB);
  }
}

// The part of DrawWireframes that is not line drawing.
void Projection(benchmark::State& state) {
  const TShowPoint& p = g_points[kPassPoint];
  TPointGrid b, a;
  for (auto _ : state) {
    RotateGrid(p.MorphB, b, p.Angles[0], p.Angles[1], p.Angles[2]);
    RotateGrid(p.MorphA, a, p.Angles[3], p.Angles[4], p.Angles[5]);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}

void BlendAndEase(benchmark::State& state) {
  g_points[kPassPoint].Restore();
  for (auto _ : state) {
    MorphGrid(static_cast<std::uint8_t>(MorphWeight), ShapeA1, ShapeA0, MorphA);
    MorphGrid(static_cast<std::uint8_t>(MorphWeight), ShapeB1, ShapeB0, MorphB);
    EaseTint(*ScreenDIB, TintRed, TintGreen, TintBlue);
  }
}

void DrawAt(benchmark::State& state) {
  g_points[kPassPoint].Restore();
  HDC dc = Form1->Image1->Canvas()->Handle();
  for (auto _ : state) ScreenDIB->DrawAt(dc, 0, 0);
}

// --- Floors: the same bytes moved by memcpy and memset ----------------------

// BuildTrail reads the 160 sampled rows and writes the whole trail.
void FloorTrail() {
  for (int y = 0; y < kFrameHeight / 3; ++y)
    std::memcpy(TrailDIB->Rows[y], ScreenDIB->Rows[3 * y], kFrameWidth);
  std::memset(TrailDIB->Rows[kFrameHeight / 3], 0, 2 * kBandBytes);
}
void FloorCopy() { std::memcpy(ScreenDIB->Bits, TrailDIB->Bits, kFrameBytes); }
void FloorTrailWrites() {
  std::memset(TrailDIB->Bits, 0, kFrameBytes);
  std::memset(ScreenDIB->Bits, 0, kFrameBytes);
}
void FloorWire(std::size_t pixels) { std::memcpy(ScreenDIB->Bits, TrailDIB->Bits, pixels); }
// DrawAt reads the frame once and writes four bytes a pixel.
void FloorDrawAt() {
  auto* out = reinterpret_cast<std::uint8_t*>(Canvas());
  std::memcpy(out, ScreenDIB->Bits, kFrameBytes);
  std::memset(out + kFrameBytes, 0, kPictureBytes - kFrameBytes);
}

template <class F>
void Floor(benchmark::State& state, F f) {
  for (auto _ : state) {
    f();
    benchmark::ClobberMemory();
  }
}

void FloorTick(benchmark::State& state, std::size_t wirePixels) {
  for (auto _ : state) {
    FloorTrail();
    FloorCopy();
    FloorWire(wirePixels);
    FloorDrawAt();
    benchmark::ClobberMemory();
  }
}

// --- The nearest peer: SDL's 8-bit to 32-bit blit with a fresh palette -----

void SdlBlit(benchmark::State& state) {
  const TShowPoint& p = g_points[kPassPoint];
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 8,
                                                    SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32,
                                                    SDL_PIXELFORMAT_XRGB8888);
  if (src == nullptr || dst == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  for (int y = 0; y < kFrameHeight; ++y)
    std::memcpy(static_cast<std::uint8_t*>(src->pixels) + y * src->pitch,
                p.Screen.data() + y * kFrameWidth, kFrameWidth);
  SDL_Color colors[kColorTableSize];
  for (int i = 0; i < kColorTableSize; ++i)
    colors[i] = {p.Colors[i].rgbRed, p.Colors[i].rgbGreen, p.Colors[i].rgbBlue, 255};
  for (auto _ : state) {
    // As the show's table is eased every tick, SDL's colour map is rebuilt
    // every blit.
    SDL_SetPaletteColors(src->format->palette, colors, 0, kColorTableSize);
    SDL_BlitSurface(src, nullptr, dst, nullptr);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}

void RegisterAll(std::vector<TRatioRow>& rows) {
  auto reg = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond);
  };
  const int points = static_cast<int>(std::size(kPoints));
  for (int i = 0; i < points; ++i) {
    const std::size_t wire = WirePixels(g_points[i]);
    reg(At("tick", i), [i](benchmark::State& s) { Tick(s, i); });
    reg(At("floor/tick", i), [wire](benchmark::State& s) { FloorTick(s, wire); });
    reg(At("wireframes", i), [i](benchmark::State& s) { Wire(s, i); });
    reg(At("floor/wireframes", i), [wire](benchmark::State& s) {
      Floor(s, [wire] { FloorWire(wire); });
    });
    // For information: the whole tick's goal is the capture against the
    // plain show, which run.sh measures.
    rows.push_back({"whole tick " + At("", i).substr(1), At("tick", i), At("floor/tick", i),
                    "memory floor", 0});
    rows.push_back({"  wireframes (" + std::to_string(wire) + " px)", At("wireframes", i),
                    At("floor/wireframes", i), "memcpy of those px", 0});
  }
  reg("BuildTrail", Trail);
  reg("floor/BuildTrail", [](benchmark::State& s) { Floor(s, FloorTrail); });
  reg("CopyRows", Copy);
  reg("floor/CopyRows", [](benchmark::State& s) { Floor(s, FloorCopy); });
  reg("trail pair", TrailPair);
  reg("floor/trail pair writes", [](benchmark::State& s) { Floor(s, FloorTrailWrites); });
  reg("blends and EaseTint", BlendAndEase);
  reg("projection", Projection);
  reg("DrawAt", DrawAt);
  reg("floor/DrawAt", [](benchmark::State& s) { Floor(s, FloorDrawAt); });
  reg("SDL_BlitSurface", SdlBlit);

  rows.push_back({"  of which projection", "projection", At("wireframes", kPassPoint),
                  "wireframes@450", 0});
  rows.push_back({"blends and EaseTint", "blends and EaseTint", At("tick", kPassPoint),
                  "tick@450", 0});
  rows.push_back({"BuildTrail", "BuildTrail", "floor/BuildTrail", "memory floor", 0});
  // The show's copy of the whole trail hands the block over: next to nothing.
  rows.push_back({"CopyRows (handed over)", "CopyRows", "floor/CopyRows", "memory floor", 0});
  rows.push_back({"trail pair", "trail pair", "floor/trail pair writes", "memset of its writes", 3});
  rows.push_back({"DrawAt", "DrawAt", "floor/DrawAt", "memory floor", 0});
  rows.push_back({"DrawAt", "DrawAt", "SDL_BlitSurface", "SDL_BlitSurface", 0.75});
  RegisterScaleBenchmarks(g_points[kPassPoint], rows);
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  // No sound device: its thread would share the one core with the figures.
  SetMidasOutput(TMidasOutput::Offline);
  std::vector<std::int64_t> ticks;
  for (const auto& p : kPoints) ticks.push_back(p.Tick);
  g_points = TakeShowPoints(ticks);
  if (g_points.size() != ticks.size()) {
    std::fprintf(stderr, "orb-bench: the show did not reach tick %lld\n",
                 static_cast<long long>(ticks.back()));
    return 1;
  }
  // The first run's buffers are not needed again; the second start makes its own.
  delete ScreenDIB;
  delete TrailDIB;
  ScreenDIB = TrailDIB = nullptr;

  THeadlessBackend backend;
  backend.OnErrorReport = [](const std::string&, const std::string& text) {
    std::fprintf(stderr, "orb-bench: %s\n", text.c_str());
  };
  bool met = false;
  const int code = RunProgram(backend, [&] {
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->Timer1Timer(nullptr);  // the first tick makes the canvas
    std::vector<TRatioRow> rows;
    RegisterAll(rows);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    met = PrintRatioTable(reporter, rows);
  });
  if (code != 0) return code;
  return met ? 0 : 3;
}
