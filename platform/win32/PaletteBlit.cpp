#include "platform/win32/PaletteBlit.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/PalettePlanes.h"

void PaletteBlitRow(const std::uint8_t* src, std::uint32_t* dst, int count,
                    const std::uint32_t* lut) {
  for (int i = 0; i < count; ++i) dst[i] = lut[src[i]];
}

void MakePairLut(const std::uint32_t* lut, TPairLut& Out) {
  // A 64-bit word stores its low half first (every build is little-endian).
  for (int i = 0; i < 256; ++i) {
    Out.Colors[i] = lut[i];
    Out.First[i] = std::uint64_t{lut[i]};
    Out.Second[i] = std::uint64_t{lut[i]} << 32;
  }
}

namespace {
inline void StorePair(std::uint32_t* dst, std::uint64_t pair) {
  std::memcpy(dst, &pair, sizeof pair);
}
}  // namespace

// Eight pixels a step, read as two 32-bit words whose bytes are taken from
// the bottom: the byte extraction then maps onto the cheapest register forms.
// Left to itself the compiler packs the pairs into vector registers, which
// is slower than the plain stores.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize", "no-tree-vectorize")))
#endif
void PaletteBlitRowPairs(const std::uint8_t* src, std::uint32_t* dst, int count,
                         const TPairLut& lut) {
  const std::uint64_t* first = lut.First;
  const std::uint64_t* second = lut.Second;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint32_t w, v;
    std::memcpy(&w, src + i, 4);
    std::memcpy(&v, src + i + 4, 4);
    StorePair(dst + i, first[w & 0xFF] | second[(w >> 8) & 0xFF]);
    w >>= 16;
    StorePair(dst + i + 2, first[w & 0xFF] | second[w >> 8]);
    StorePair(dst + i + 4, first[v & 0xFF] | second[(v >> 8) & 0xFF]);
    v >>= 16;
    StorePair(dst + i + 6, first[v & 0xFF] | second[v >> 8]);
  }
  for (; i < count; ++i) dst[i] = lut.Colors[src[i]];
}

namespace {
#ifdef ORB_HAVE_PALETTE_PLANES
// 64 pixels a step: each byte plane looked up, then the planes interleaved
// as B, G, R, 0 by unpacking within 128-bit lanes. The indices are first
// moved four at a time so that the unpacks leave the pixels in order: word
// 4L + j of the moved indices is word 4j + L of the loaded ones.
ORB_PLANES_TARGET void BlitVbmi(const std::uint8_t* src, std::uint32_t* dst, std::size_t count,
                                const std::uint32_t* colors, bool stream) {
  TPalettePlanes planes;
  LoadPalettePlanes(colors, planes);
  std::size_t i = 0;
  // Streaming stores take whole, aligned lines.
  if (stream)
    for (; i < count && reinterpret_cast<std::uintptr_t>(dst + i) % 64 != 0; ++i)
      dst[i] = colors[src[i]];
  const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m512i zero = _mm512_setzero_si512();
  for (; i + 64 <= count; i += 64) {
    const __m512i loaded = _mm512_loadu_si512(src + i);
    const __m512i at = _mm512_permutex2var_epi32(loaded, order, loaded);
    const __mmask64 high = _mm512_movepi8_mask(at);
    const __m512i b = LookUpPlane(planes.Blue, at, high);
    const __m512i g = LookUpPlane(planes.Green, at, high);
    const __m512i r = LookUpPlane(planes.Red, at, high);
    const __m512i bgLow = _mm512_unpacklo_epi8(b, g), bgHigh = _mm512_unpackhi_epi8(b, g);
    const __m512i rLow = _mm512_unpacklo_epi8(r, zero), rHigh = _mm512_unpackhi_epi8(r, zero);
    const __m512i out[4] = {_mm512_unpacklo_epi16(bgLow, rLow), _mm512_unpackhi_epi16(bgLow, rLow),
                            _mm512_unpacklo_epi16(bgHigh, rHigh),
                            _mm512_unpackhi_epi16(bgHigh, rHigh)};
    for (int k = 0; k < 4; ++k) {
      if (stream)
        _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + i + 16 * k), out[k]);
      else
        _mm512_storeu_si512(dst + i + 16 * k, out[k]);
    }
  }
  if (stream) _mm_sfence();
  for (; i < count; ++i) dst[i] = colors[src[i]];
}
#endif
}  // namespace

bool BlitPathAvailable(TBlitPath Path) {
  return Path == TBlitPath::Pairs || (Path == TBlitPath::Vbmi && PalettePlanesAvailable());
}

void PaletteBlitRun(TBlitPath Path, const std::uint8_t* src, std::uint32_t* dst,
                    std::size_t count, const TPairLut& lut, bool Stream) {
#ifdef ORB_HAVE_PALETTE_PLANES
  if (Path == TBlitPath::Vbmi) return BlitVbmi(src, dst, count, lut.Colors, Stream);
#endif
  (void)Path;
  (void)Stream;
  PaletteBlitRowPairs(src, dst, static_cast<int>(count), lut);
}

void PaletteBlitRun(const std::uint8_t* src, std::uint32_t* dst, std::size_t count,
                    const TPairLut& lut, bool Stream) {
  static const TBlitPath best =
      BlitPathAvailable(TBlitPath::Vbmi) ? TBlitPath::Vbmi : TBlitPath::Pairs;
  PaletteBlitRun(best, src, dst, count, lut, Stream);
}

namespace {
// A colour as both pixels of a pair: the same whatever the byte order.
inline std::uint64_t Twice(std::uint32_t c) { return std::uint64_t{c} << 32 | c; }

template <int Scale>
void BlitScaled(const std::uint8_t* src, std::uint32_t* dst, int count,
                const std::uint32_t* colors) {
  for (int i = 0; i < count; ++i, dst += Scale) {
    const std::uint32_t c = colors[src[i]];
    const std::uint64_t pair = Twice(c);
    for (int k = 0; k + 2 <= Scale; k += 2) StorePair(dst + k, pair);
    if constexpr (Scale % 2 == 1) dst[Scale - 1] = c;
  }
}
}  // namespace

void PaletteBlitRowScaled(const std::uint8_t* src, std::uint32_t* dst, int count,
                          const TPairLut& lut, int scale) {
  switch (scale) {
    case 1: return PaletteBlitRowPairs(src, dst, count, lut);
    case 2: return BlitScaled<2>(src, dst, count, lut.Colors);
    case 3: return BlitScaled<3>(src, dst, count, lut.Colors);
    case 4: return BlitScaled<4>(src, dst, count, lut.Colors);
    default:
      for (int i = 0; i < count; ++i, dst += scale)
        std::fill(dst, dst + scale, lut.Colors[src[i]]);
  }
}
