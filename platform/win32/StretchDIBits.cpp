#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/win32/IndexedPicture.h"
#include "platform/win32/PaletteBlit.h"
#include "platform/win32/Win32.h"

namespace {
// Each source row is looked up once into the first of its Scale device rows,
// magnified as it goes, and that row is copied into the others while it is
// still in the cache: one pass over the picture.
void DrawMagnified(const std::uint8_t* base, long long stride, bool topDown,
                   long long dibHeight, long long srcLeft, long long srcTop,
                   long long dstLeft, long long dstTop, long long width, long long height,
                   const TDeviceContext& dc, const TPairLut& pairs) {
  const long long scale = dc.Scale;
  const std::size_t rowBytes = static_cast<std::size_t>(width * scale) * sizeof(std::uint32_t);
  for (long long r = 0; r < height; ++r) {
    const long long imageRow = srcTop + r;
    const long long memRow = topDown ? imageRow : dibHeight - 1 - imageRow;
    std::uint32_t* first = dc.Pixels + (dstTop + r) * scale * dc.Pitch + dstLeft * scale;
    PaletteBlitRowScaled(base + memRow * stride + srcLeft, first, static_cast<int>(width),
                         pairs, static_cast<int>(scale));
    for (long long k = 1; k < scale; ++k) std::memcpy(first + k * dc.Pitch, first, rowBytes);
  }
}

// The picture a surface keeps in 8 bits is read next on another core: it is
// written past this core's cache, so that no line of it has to be fetched
// from where that core last read it before it can be written.
void StreamCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
#if defined(__x86_64__)
  std::size_t i = 0;
  if (reinterpret_cast<std::uintptr_t>(to) % 16 == 0) {
    for (; i + 64 <= n; i += 64) {
      const auto* f = reinterpret_cast<const __m128i*>(from + i);
      auto* t = reinterpret_cast<__m128i*>(to + i);
      const __m128i a = _mm_loadu_si128(f), b = _mm_loadu_si128(f + 1);
      const __m128i c = _mm_loadu_si128(f + 2), d = _mm_loadu_si128(f + 3);
      _mm_stream_si128(t, a);
      _mm_stream_si128(t + 1, b);
      _mm_stream_si128(t + 2, c);
      _mm_stream_si128(t + 3, d);
    }
    _mm_sfence();
  }
  std::memcpy(to + i, from + i, n - i);
#else
  std::memcpy(to, from, n);
#endif
}

// A draw the surface keeps in 8 bits: the indices copied where the owner
// says, the colours beside them. False when the owner gives no place.
bool KeepIndexed(const std::uint8_t* bits, const std::uint32_t* lut, TDeviceContext& dc) {
  std::uint8_t* to = dc.Indexed->Place ? dc.Indexed->Place() : nullptr;
  if (to == nullptr) return false;
  const std::size_t bytes = static_cast<std::size_t>(dc.Width) * dc.Height;
  if (dc.Indexed->ReadHere)
    std::memcpy(to, bits, bytes);
  else
    StreamCopy(to, bits, bytes);
  std::memcpy(dc.Indexed->Colors, lut, sizeof dc.Indexed->Colors);
  dc.Indexed->Indices = to;
  dc.Indexed->Elsewhere = nullptr;
  return true;
}
}  // namespace

void ResolveIndexed(TDeviceContext& dc) {
  if (dc.Indexed == nullptr) return;
  if (const std::uint32_t* from = std::exchange(dc.Indexed->Elsewhere, nullptr)) {
    for (std::int32_t y = 0; y < dc.Height; ++y)
      std::memcpy(dc.Pixels + static_cast<std::ptrdiff_t>(y) * dc.Pitch,
                  from + static_cast<std::size_t>(y) * dc.Width,
                  static_cast<std::size_t>(dc.Width) * sizeof(std::uint32_t));
  }
  if (dc.Indexed->Indices == nullptr) return;
  TPairLut pairs;
  MakePairLut(dc.Indexed->Colors, pairs);
  // Only an unscaled surface keeps a picture in 8 bits.
  const std::uint8_t* indices = std::exchange(dc.Indexed->Indices, nullptr);
  for (std::int32_t y = 0; y < dc.Height; ++y)
    PaletteBlitRun(indices + static_cast<std::size_t>(y) * dc.Width,
                   dc.Pixels + static_cast<std::ptrdiff_t>(y) * dc.Pitch,
                   static_cast<std::size_t>(dc.Width), pairs, false);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int DestWidth, int DestHeight,
                  int xSrc, int ySrc, int SrcWidth, int SrcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
  if (dc == nullptr || dc->Pixels == nullptr || bits == nullptr ||
      info == nullptr)
    return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 8 || h.biCompression != BI_RGB ||
      usage != DIB_RGB_COLORS || rop != SRCCOPY)
    return 0;
  if (DestWidth != SrcWidth || DestHeight != SrcHeight) return 0;
  if (h.biWidth <= 0 || h.biHeight == 0 || SrcWidth <= 0 || SrcHeight <= 0)
    return 0;
  if (dc->Scale < 1) return 0;

  const long long dibWidth = h.biWidth;
  const long long dibHeight = std::llabs(static_cast<long long>(h.biHeight));
  const bool topDown = h.biHeight < 0;
  const long long stride = ((8 * dibWidth + 31) / 32) * 4;

  // Source rectangle in top-based rows; a bottom-up DIB counts ySrc upwards
  // from its last row.
  long long srcLeft = xSrc;
  long long srcTop = topDown ? ySrc : dibHeight - ySrc - SrcHeight;
  long long dstLeft = xDest, dstTop = yDest;
  long long width = SrcWidth, height = SrcHeight;

  // Clip against the DIB, then against the device context, moving both
  // rectangles together.
  auto clip = [&](long long& a, long long& b, long long& len, long long lo,
                  long long hi) {
    if (a < lo) { b += lo - a; len -= lo - a; a = lo; }
    if (a + len > hi) len = hi - a;
  };
  clip(srcLeft, dstLeft, width, 0, dibWidth);
  clip(srcTop, dstTop, height, 0, dibHeight);
  clip(dstLeft, srcLeft, width, 0, dc->Width);
  clip(dstTop, srcTop, height, 0, dc->Height);
  if (width <= 0 || height <= 0) return 0;

  std::uint32_t lut[kColorTableSize];
  const int colors = h.biClrUsed == 0 || h.biClrUsed > kColorTableSize
                         ? kColorTableSize
                         : static_cast<int>(h.biClrUsed);
  std::memcpy(lut, info->bmiColors, sizeof(std::uint32_t) * colors);
  for (int i = 0; i < colors; ++i) lut[i] &= 0x00FFFFFFu;
  std::fill(lut + colors, lut + kColorTableSize, 0u);

  const auto* base = static_cast<const std::uint8_t*>(bits);
  const bool wholeRows = topDown && width == stride && srcLeft == 0 && dstLeft == 0;
  if (dc->Indexed != nullptr) {
    const bool whole = wholeRows && dc->Scale == 1 && dstTop == 0 && width == dc->Width &&
                       height == dc->Height;
    if (whole && KeepIndexed(base + srcTop * stride, lut, *dc)) return static_cast<int>(height);
    if (whole) {  // what it held goes under this picture unseen
      dc->Indexed->Indices = nullptr;
      dc->Indexed->Elsewhere = nullptr;
    } else {
      ResolveIndexed(*dc);  // what is drawn now goes over that picture
    }
  }
  TPairLut pairs;
  MakePairLut(lut, pairs);
  if (dc->Scale > 1) {
    DrawMagnified(base, stride, topDown, dibHeight, srcLeft, srcTop, dstLeft, dstTop,
                  width, height, *dc, pairs);
    return static_cast<int>(height);
  }
  // Whole rows that follow each other in both the DIB and the surface are
  // one run: the show's own draw is a single 307200-pixel call, whose
  // picture the display reads next from another process.
  if (wholeRows && width == dc->Pitch) {
    PaletteBlitRun(base + srcTop * stride, dc->Pixels + dstTop * dc->Pitch,
                   static_cast<std::size_t>(width * height), pairs, true);
    return static_cast<int>(height);
  }
  for (long long r = 0; r < height; ++r) {
    const long long imageRow = srcTop + r;
    const long long memRow = topDown ? imageRow : dibHeight - 1 - imageRow;
    PaletteBlitRun(base + memRow * stride + srcLeft, dc->Pixels + (dstTop + r) * dc->Pitch + dstLeft,
                   static_cast<std::size_t>(width), pairs, false);
  }
  return static_cast<int>(height);
}
