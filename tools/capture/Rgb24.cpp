#include "tools/capture/Rgb24.h"

#include <cstring>

#include "platform/win32/PalettePlanes.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORB_HAVE_SSSE3_PATH 1
#endif

namespace {
// Byte-swapped and shifted, a pixel is R, G, B, 0 in memory: one 4-byte store
// per pixel, the zero overwritten by the next one. The last pixel is stored
// byte by byte so nothing is written past the end.
void PackPlain(const std::uint32_t* Pixels, std::size_t Count, std::uint8_t* Out) {
  if (Count == 0) return;
  for (std::size_t i = 0; i + 1 < Count; ++i) {
    const std::uint32_t rgb = __builtin_bswap32(Pixels[i]) >> 8;
    std::memcpy(Out + 3 * i, &rgb, sizeof rgb);
  }
  const std::uint32_t last = Pixels[Count - 1];
  std::uint8_t* end = Out + 3 * (Count - 1);
  end[0] = static_cast<std::uint8_t>(last >> 16);
  end[1] = static_cast<std::uint8_t>(last >> 8);
  end[2] = static_cast<std::uint8_t>(last);
}

#if ORB_HAVE_SSSE3_PATH
// Four pixels (B, G, R, 0 each) shuffled into twelve bytes R, G, B per store
// of sixteen; the four spare bytes are overwritten by the next store.
__attribute__((target("ssse3"))) void PackSsse3(const std::uint32_t* Pixels,
                                                std::size_t Count, std::uint8_t* Out) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::size_t i = 0;
  // Stop while a whole 16-byte store still fits inside Count * 3 bytes.
  for (; i + 6 <= Count; i += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pixels + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 3 * i), _mm_shuffle_epi8(px, order));
  }
  PackPlain(Pixels + i, Count - i, Out + 3 * i);
}

// Eight pixels a step: each 128-bit lane shuffled as above, then the two
// twelve-byte runs put side by side; the eight spare bytes are overwritten by
// the next store.
__attribute__((target("avx2"))) void PackAvx2(const std::uint32_t* Pixels, std::size_t Count,
                                              std::uint8_t* Out) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                         2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  std::size_t i = 0;
  // Stop while a whole 32-byte store still fits inside Count * 3 bytes.
  for (; i + 11 <= Count; i += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Pixels + i));
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, order), join);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + 3 * i), packed);
  }
  PackSsse3(Pixels + i, Count - i, Out + 3 * i);
}
#endif
}  // namespace

void PackRgb24(const std::uint32_t* Pixels, std::size_t Count, std::uint8_t* Out) {
#if ORB_HAVE_SSSE3_PATH
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (avx2) {
    PackAvx2(Pixels, Count, Out);
    return;
  }
  if (ssse3) {
    PackSsse3(Pixels, Count, Out);
    return;
  }
#endif
  PackPlain(Pixels, Count, Out);
}

void MakeRgb24Pairs(const std::uint32_t* Colors, TRgb24Pairs& Out) {
  // Built from bytes, so that an or of two entries is the same six bytes
  // whatever the machine's byte order.
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = Colors[i];
    Out.Colors[i] = c;
    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(c >> 16),
                                 static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
    std::uint8_t first[8] = {}, second[8] = {};
    std::memcpy(first, rgb, 3);
    std::memcpy(second + 3, rgb, 3);
    std::memcpy(&Out.First[i], first, 8);
    std::memcpy(&Out.Second[i], second, 8);
  }
}

namespace {
inline void StorePair(std::uint8_t* Out, std::uint64_t Pair) { std::memcpy(Out, &Pair, 8); }

// Eight pixels a step, as four pairs each stored as 8 bytes 6 apart: the two
// spare bytes of a store are overwritten by the next one. The indices are
// read as two 32-bit words whose bytes are taken from the bottom, which maps
// the byte extraction onto the cheapest register forms. Left to itself the
// compiler packs the pairs into vector registers, which is slower than
// plain stores.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize", "no-tree-vectorize")))
#endif
void PackPairs(const std::uint8_t* Indices, std::size_t Count, const TRgb24Pairs& Pairs,
               std::uint8_t* Out) {
  const std::uint64_t* first = Pairs.First;
  const std::uint64_t* second = Pairs.Second;
  std::size_t i = 0;
  // The last store of a step ends two bytes past its pixels: one pixel more
  // must follow it.
  for (; i + 9 <= Count; i += 8) {
    std::uint32_t w, v;
    std::memcpy(&w, Indices + i, 4);
    std::memcpy(&v, Indices + i + 4, 4);
    std::uint8_t* out = Out + 3 * i;
    StorePair(out, first[w & 0xFF] | second[(w >> 8) & 0xFF]);
    w >>= 16;
    StorePair(out + 6, first[w & 0xFF] | second[w >> 8]);
    StorePair(out + 12, first[v & 0xFF] | second[(v >> 8) & 0xFF]);
    v >>= 16;
    StorePair(out + 18, first[v & 0xFF] | second[v >> 8]);
  }
  for (; i < Count; ++i) std::memcpy(Out + 3 * i, &first[Indices[i]], 3);
}

#ifdef ORB_HAVE_PALETTE_PLANES
// Where each of the 192 bytes of 64 packed pixels comes from: byte n is
// channel n % 3 (R, G, B) of pixel n / 3. Each 64-byte store takes its red
// and green bytes from the red and green planes' lookups side by side (a
// two-table permute, green at 64 up) and then its blue bytes from the blue
// lookup where BlueBytes says.
struct TRgb24Interleave {
  std::uint8_t RedGreen[3][64];
  std::uint8_t Blue[3][64];
  std::uint64_t BlueBytes[3];
};
constexpr TRgb24Interleave kInterleave = [] {
  TRgb24Interleave t{};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 64; ++j) {
      const int n = 64 * k + j, pixel = n / 3, channel = n % 3;
      t.RedGreen[k][j] = static_cast<std::uint8_t>(channel == 1 ? 64 + pixel : pixel);
      t.Blue[k][j] = static_cast<std::uint8_t>(pixel);
      if (channel == 2) t.BlueBytes[k] |= std::uint64_t{1} << j;
    }
  return t;
}();

// The stores go through the cache: the packed bytes are written out next on
// this thread, and the system's copy of them reads them there. Streamed past
// the cache, a capture into a pipe was no faster, and slower as often.
ORB_PLANES_TARGET void PackVbmi(const std::uint8_t* Indices, std::size_t Count,
                                const std::uint32_t* Colors, std::uint8_t* Out) {
  TPalettePlanes planes;
  LoadPalettePlanes(Colors, planes);
  __m512i redGreen[3], blue[3];
  for (int k = 0; k < 3; ++k) {
    redGreen[k] = _mm512_loadu_si512(kInterleave.RedGreen[k]);
    blue[k] = _mm512_loadu_si512(kInterleave.Blue[k]);
  }
  std::size_t i = 0;
  for (; i + 64 <= Count; i += 64) {
    const __m512i at = _mm512_loadu_si512(Indices + i);
    const __mmask64 high = _mm512_movepi8_mask(at);
    const __m512i r = LookUpPlane(planes.Red, at, high);
    const __m512i g = LookUpPlane(planes.Green, at, high);
    const __m512i b = LookUpPlane(planes.Blue, at, high);
    for (int k = 0; k < 3; ++k) {
      const __m512i rg = _mm512_permutex2var_epi8(r, redGreen[k], g);
      _mm512_storeu_si512(Out + 3 * i + 64 * k,
                          _mm512_mask_permutexvar_epi8(rg, kInterleave.BlueBytes[k], blue[k], b));
    }
  }
  for (; i < Count; ++i) {
    const std::uint32_t c = Colors[Indices[i]];
    Out[3 * i] = static_cast<std::uint8_t>(c >> 16);
    Out[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    Out[3 * i + 2] = static_cast<std::uint8_t>(c);
  }
}
#endif
}  // namespace

bool Rgb24PathAvailable(TRgb24Path Path) {
  return Path == TRgb24Path::Pairs || (Path == TRgb24Path::Vbmi && PalettePlanesAvailable());
}

void PackIndexedRgb24(TRgb24Path Path, const std::uint8_t* Indices, std::size_t Count,
                      const TRgb24Pairs& Pairs, std::uint8_t* Out) {
#ifdef ORB_HAVE_PALETTE_PLANES
  if (Path == TRgb24Path::Vbmi) return PackVbmi(Indices, Count, Pairs.Colors, Out);
#endif
  (void)Path;
  PackPairs(Indices, Count, Pairs, Out);
}

void PackIndexedRgb24(const std::uint8_t* Indices, std::size_t Count, const TRgb24Pairs& Pairs,
                      std::uint8_t* Out) {
  static const TRgb24Path best =
      Rgb24PathAvailable(TRgb24Path::Vbmi) ? TRgb24Path::Vbmi : TRgb24Path::Pairs;
  PackIndexedRgb24(best, Indices, Count, Pairs, Out);
}
