#include "raster/Trail.h"

#include <array>
#include <cstring>

#include "raster/FrameBuffers.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ORB_TRAIL_X86 1
#endif

namespace {
// Three-fold resample of a row: destination column x reads source column
// (3x) mod 640, so the row becomes the columns 0, 3, ..., 639, then 2, 5,
// ..., 638, then 1, 4, ..., 637.
constexpr std::array<std::uint16_t, kFrameWidth> kSourceColumn = [] {
  std::array<std::uint16_t, kFrameWidth> table{};
  for (int x = 0; x < kFrameWidth; ++x)
    table[x] = static_cast<std::uint16_t>((3 * x) % kFrameWidth);
  return table;
}();

// Down the picture the sampling repeats every 160 rows: the three bands are
// the same rows, so each row is made once and stored three times.
constexpr int kBandRows = kFrameHeight / 3;

static_assert(kFrameWidth == 640 && kFrameHeight == 480,
              "the row kernels are laid out for 640-byte rows");

void ResamplePlain(const std::uint8_t* src, std::uint8_t* d0, std::uint8_t* d1,
                   std::uint8_t* d2) {
  for (int x = 0; x < kFrameWidth; ++x) {
    const auto v = static_cast<std::uint8_t>(src[kSourceColumn[x]] >> 1);
    d0[x] = v;
    d1[x] = v;
    d2[x] = v;
  }
}

#ifdef ORB_TRAIL_X86
// Across, the three column bands start here and hold 214, 213 and 213
// columns: band 0 takes the source columns 3i, band 1 the columns 3i + 2,
// band 2 the columns 3i + 1.
constexpr int kBand1Start = 214;
constexpr int kBand2Start = 427;

// Byte-shuffle masks that gather every third byte of a 48-byte window
// (three 16-byte loads) starting at byte Phase; 0x80 marks a lane that the
// load does not supply.
struct TGatherMasks {
  std::uint8_t part[3][16];
};
constexpr TGatherMasks MakeGatherMasks(int Phase) {
  TGatherMasks m{};
  for (int part = 0; part < 3; ++part)
    for (int j = 0; j < 16; ++j) {
      const int p = 3 * j + Phase - 16 * part;
      m.part[part][j] = static_cast<std::uint8_t>(p >= 0 && p < 16 ? p : 0x80);
    }
  return m;
}
constexpr TGatherMasks kPhase[3] = {MakeGatherMasks(0), MakeGatherMasks(1),
                                    MakeGatherMasks(2)};

// A window that starts on a multiple of 3 feeds band 0 from phase 0, band 1
// from phase 2 and band 2 from phase 1. The last window of a row ends on
// column 639 and starts one past a multiple of 3: there the phases turn by
// one and the stores overlap columns already written, with the same values.
constexpr int kMainPhase[3] = {0, 2, 1};
constexpr int kTailPhase[3] = {2, 1, 0};

__attribute__((target("ssse3"))) inline __m128i LoadMask(
    const TGatherMasks& m, int part) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.part[part]));
}

__attribute__((target("ssse3"))) inline __m128i Gather3(
    __m128i a, __m128i b, __m128i c, const TGatherMasks& m) {
  const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, LoadMask(m, 0)),
                                              _mm_shuffle_epi8(b, LoadMask(m, 1))),
                                 _mm_shuffle_epi8(c, LoadMask(m, 2)));
  return _mm_and_si128(_mm_srli_epi16(v, 1), _mm_set1_epi8(0x7F));
}

// One 48-byte window at column At: 16 columns of each band, stored at
// column Out[band] of that band in all three rows.
__attribute__((target("ssse3"))) inline void Window16(
    const std::uint8_t* src, std::uint8_t* const (&dst)[3], int at,
    const int (&phase)[3], const int (&out)[3]) {
  const auto* p = reinterpret_cast<const __m128i*>(src + at);
  const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1),
                c = _mm_loadu_si128(p + 2);
  for (int band = 0; band < 3; ++band) {
    const __m128i v = Gather3(a, b, c, kPhase[phase[band]]);
    for (std::uint8_t* row : dst)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + out[band]), v);
  }
}

__attribute__((target("ssse3"))) void ResampleSsse3(const std::uint8_t* src,
                                                    std::uint8_t* d0,
                                                    std::uint8_t* d1,
                                                    std::uint8_t* d2) {
  constexpr int kWindow = 48, kOut = 16;
  std::uint8_t* const dst[3] = {d0, d1, d2};
  for (int k = 0; k < kFrameWidth / kWindow; ++k) {
    const int out[3] = {kOut * k, kBand1Start + kOut * k, kBand2Start + kOut * k};
    Window16(src, dst, kWindow * k, kMainPhase, out);
  }
  // The last 16 columns of each band, from the window 592..639.
  const int tail[3] = {kBand1Start - kOut, kBand2Start - kOut, kFrameWidth - kOut};
  Window16(src, dst, kFrameWidth - kWindow, kTailPhase, tail);
}

__attribute__((target("avx2"))) inline __m256i LoadMask2(const TGatherMasks& m,
                                                        int part) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.part[part])));
}

__attribute__((target("avx2"))) inline __m256i Gather3x2(__m256i a, __m256i b,
                                                        __m256i c,
                                                        const TGatherMasks& m) {
  const __m256i v =
      _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a, LoadMask2(m, 0)),
                                      _mm256_shuffle_epi8(b, LoadMask2(m, 1))),
                      _mm256_shuffle_epi8(c, LoadMask2(m, 2)));
  return _mm256_and_si256(_mm256_srli_epi16(v, 1), _mm256_set1_epi8(0x7F));
}

// Bytes At..At+15 in the low lane and At+48..At+63 in the high lane.
__attribute__((target("avx2"))) inline __m256i LoadPair(const std::uint8_t* p) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 1);
}

// Two 48-byte windows side by side, one per 128-bit lane: 32 columns of each
// band per store.
__attribute__((target("avx2"))) inline void Window32(
    const std::uint8_t* src, std::uint8_t* const (&dst)[3], int at,
    const int (&phase)[3], const int (&out)[3]) {
  const __m256i a = LoadPair(src + at), b = LoadPair(src + at + 16),
                c = LoadPair(src + at + 32);
  for (int band = 0; band < 3; ++band) {
    const __m256i v = Gather3x2(a, b, c, kPhase[phase[band]]);
    for (std::uint8_t* row : dst)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + out[band]), v);
  }
}

__attribute__((target("avx2"))) void ResampleAvx2(const std::uint8_t* src,
                                                  std::uint8_t* d0,
                                                  std::uint8_t* d1,
                                                  std::uint8_t* d2) {
  constexpr int kWindow = 96, kOut = 32;
  std::uint8_t* const dst[3] = {d0, d1, d2};
  for (int k = 0; k < kFrameWidth / kWindow; ++k) {
    const int out[3] = {kOut * k, kBand1Start + kOut * k, kBand2Start + kOut * k};
    Window32(src, dst, kWindow * k, kMainPhase, out);
  }
  // The last 32 columns of each band, from the window 544..639.
  const int tail[3] = {kBand1Start - kOut, kBand2Start - kOut, kFrameWidth - kOut};
  Window32(src, dst, kFrameWidth - kWindow, kTailPhase, tail);
}
#endif

TTrailPath BestTrailPath() {
  static const TTrailPath best = [] {
    if (TrailPathAvailable(TTrailPath::Avx2)) return TTrailPath::Avx2;
    if (TrailPathAvailable(TTrailPath::Ssse3)) return TTrailPath::Ssse3;
    return TTrailPath::Plain;
  }();
  return best;
}
}  // namespace

bool TrailPathAvailable(TTrailPath Path) {
  switch (Path) {
    case TTrailPath::Plain:
      return true;
#ifdef ORB_TRAIL_X86
    case TTrailPath::Ssse3:
      __builtin_cpu_init();
      return __builtin_cpu_supports("ssse3");
    case TTrailPath::Avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

void ResampleTrailRow(TTrailPath Path, const std::uint8_t* Source,
                      std::uint8_t* Band0, std::uint8_t* Band1,
                      std::uint8_t* Band2) {
  switch (Path) {
#ifdef ORB_TRAIL_X86
    case TTrailPath::Avx2:
      ResampleAvx2(Source, Band0, Band1, Band2);
      return;
    case TTrailPath::Ssse3:
      ResampleSsse3(Source, Band0, Band1, Band2);
      return;
#endif
    default:
      ResamplePlain(Source, Band0, Band1, Band2);
  }
}

void BuildTrail() {
  const TFastDIB& screen = *ScreenDIB;
  TFastDIB& trail = *TrailDIB;
  const TTrailPath path = BestTrailPath();
  for (int y = 0; y < kBandRows; ++y)
    ResampleTrailRow(path, screen.Rows[(3 * y) % kFrameHeight], trail.Rows[y],
                     trail.Rows[kBandRows + y], trail.Rows[2 * kBandRows + y]);
}

void CopyRows(const TFastDIB& Source, TFastDIB& Dest, std::int32_t SourceX,
              std::int32_t SourceY, std::int32_t DestX, std::int32_t DestY,
              std::int32_t Width, std::int32_t Height) {
  if (Width <= 0 || Height <= 0) return;
  // The trail's scratch, copied out whole, has nothing left to give: its
  // block moves into the destination, which is 307,200 bytes not copied a
  // tick, and the block the destination held becomes the next scratch.
  const bool whole = SourceX == 0 && SourceY == 0 && DestX == 0 && DestY == 0 &&
                     Width == Source.Width && Height == Source.Height;
  const bool sameSize = Source.Width == Dest.Width && Source.Height == Dest.Height &&
                        Source.Stride == Dest.Stride && Source.BitCount == Dest.BitCount;
  if (&Source == TrailDIB && &Dest != TrailDIB && whole && sameSize) {
    TrailDIB->SwapPixels(Dest);
    return;
  }
  for (std::int32_t i = 0; i < Height; ++i)
    std::memmove(Dest.Rows[DestY + i] + DestX, Source.Rows[SourceY + i] + SourceX,
                 static_cast<std::size_t>(Width));
}
