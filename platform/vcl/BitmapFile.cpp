// Windows bitmap files, decoded by SDL's reader and turned into 32 bits.
#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "vcl/Graphics.h"

namespace {
// Pictures larger than this on either side are refused before decoding.
constexpr int kMaxSide = 16384;

[[noreturn]] void Fail(const std::string& FileName, const std::string& why) {
  throw EFOpenError("Cannot open file \"" + FileName + "\": " + why);
}
}  // namespace

std::unique_ptr<TBitmap> LoadBitmapFile(const std::string& FileName) {
  struct stat st {};
  if (stat(FileName.c_str(), &st) != 0) Fail(FileName, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) Fail(FileName, "not a regular file");

  SDL_Surface* loaded = SDL_LoadBMP(FileName.c_str());
  if (loaded == nullptr)
    Fail(FileName, std::string("not a readable bitmap (") + SDL_GetError() +
                       ")");
  if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > kMaxSide ||
      loaded->h > kMaxSide) {
    SDL_FreeSurface(loaded);
    Fail(FileName, "picture size out of range");
  }
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(loaded);
  if (rgb == nullptr)
    Fail(FileName, std::string("cannot convert bitmap (") + SDL_GetError() +
                       ")");

  auto bitmap = std::make_unique<TBitmap>(rgb->w, rgb->h);
  SDL_LockSurface(rgb);
  for (int y = 0; y < rgb->h; ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch);
    std::uint32_t* dst = bitmap->Pixels() + static_cast<std::size_t>(y) * rgb->w;
    for (int x = 0; x < rgb->w; ++x) dst[x] = src[x] & 0x00FFFFFFu;
  }
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return bitmap;
}
