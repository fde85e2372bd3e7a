// The magnified draw of the processor's path against SDL's own: the show's
// palette draw writing each pixel as an N by N block in its one pass, and
// SDL's way from an 8-bit indexed surface to a 32-bit one N times the size,
// with the palette set afresh each time as the show's is eased. SDL 2.26
// has no scaled blit out of an indexed surface into another format ("Blit
// combination not supported"), so its way is the palette blit at 640x480,
// then SDL_BlitScaled, which stretches within one format.
#include "bench/ScaleBench.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/fastdib/FastDIB.h"
#include "raster/FrameBuffers.h"

namespace {
void Ours(benchmark::State& state, const TShowPoint& p, int n) {
  TFastDIB dib;
  dib.Resize(kFrameWidth, kFrameHeight, 8, 0);
  std::memcpy(dib.Bits, p.Screen.data(), p.Screen.size());
  std::copy(p.Colors.begin(), p.Colors.end(), dib.ColorTable);
  std::vector<std::uint32_t> window(std::size_t{kFrameWidth} * kFrameHeight * n * n);
  TDeviceContext dc{window.data(), kFrameWidth, kFrameHeight, kFrameWidth * n, n};
  for (auto _ : state) {
    dib.DrawAt(&dc, 0, 0);
    benchmark::ClobberMemory();
  }
}

void Sdl(benchmark::State& state, const TShowPoint& p, int n) {
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 8,
                                                    SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* mid = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32,
                                                    SDL_PIXELFORMAT_XRGB8888);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth * n, kFrameHeight * n, 32,
                                                    SDL_PIXELFORMAT_XRGB8888);
  if (src == nullptr || mid == nullptr || dst == nullptr) {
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
    SDL_SetPaletteColors(src->format->palette, colors, 0, kColorTableSize);
    if (SDL_BlitSurface(src, nullptr, mid, nullptr) != 0 ||
        SDL_BlitScaled(mid, nullptr, dst, nullptr) != 0) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(mid);
  SDL_FreeSurface(dst);
}
}  // namespace

void RegisterScaleBenchmarks(const TShowPoint& Point, std::vector<TRatioRow>& Rows) {
  for (int n : {2, 3}) {
    const std::string x = " x" + std::to_string(n);
    benchmark::RegisterBenchmark(("DrawAt" + x).c_str(),
                                 [&Point, n](benchmark::State& s) { Ours(s, Point, n); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("SDL blit, BlitScaled" + x).c_str(),
                                 [&Point, n](benchmark::State& s) { Sdl(s, Point, n); })
        ->Unit(benchmark::kMicrosecond);
    Rows.push_back({"DrawAt magnified" + x, "DrawAt" + x, "SDL blit, BlitScaled" + x,
                    "SDL blit, BlitScaled" + x, 0});
  }
}
