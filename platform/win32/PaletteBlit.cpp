#include "platform/win32/PaletteBlit.h"

#include <algorithm>
#include <cstring>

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
