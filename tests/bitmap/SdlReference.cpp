/*
 * Decodes a bitmap through SDL and flattens the surface into unpadded 0x00RRGGBB words. Surfaces
 * with two bytes per pixel are split by their channel masks and scaled by Widen; the others go
 * through SDL's own conversion. Both paths step by pitch, as surface rows can be padded.
 */
#include "tests/bitmap/SdlReference.h"

#include <SDL.h>

namespace {
// Computes value * 255 / max rounded to nearest, in integers: a 5-bit 16 gives (16 * 510 + 31) /
// 62 = 132. A loss of 8 means the channel is absent, and returning 0 avoids dividing by zero.
std::uint32_t Widen(std::uint32_t raw, std::uint32_t mask, int shift, int loss) {
  const std::uint32_t max = 0xFFu >> loss;
  if (max == 0) return 0;
  return (((raw & mask) >> shift) * 510 + max) / (2 * max);
}
}  // namespace

std::optional<std::vector<std::uint32_t>> DecodeWithSdl(const std::vector<std::uint8_t>& bytes,
                                                        int& width, int& height, std::string& why) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 has SDL close rw even when loading fails.
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (loaded == nullptr) {
    why = SDL_GetError();
    return std::nullopt;
  }
  width = loaded->w;
  height = loaded->h;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  const SDL_PixelFormat* f = loaded->format;
  if (f->BytesPerPixel == 2) {
    // SDL widens 5- and 6-bit channels by repeating their bits; read the
    // raw words instead.
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint16_t*>(
          static_cast<const std::uint8_t*>(loaded->pixels) + y * loaded->pitch);
      for (int x = 0; x < width; ++x) {
        const std::uint32_t v = row[x];
        out[static_cast<std::size_t>(y) * width + x] =
            Widen(v, f->Rmask, f->Rshift, f->Rloss) << 16 |
            Widen(v, f->Gmask, f->Gshift, f->Gloss) << 8 | Widen(v, f->Bmask, f->Bshift, f->Bloss);
      }
    }
  } else {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch);
      for (int x = 0; x < width; ++x) out[static_cast<std::size_t>(y) * width + x] = row[x] & 0xFFFFFF;
    }
    SDL_FreeSurface(rgb);
  }
  SDL_FreeSurface(loaded);
  return out;
}
