// A 256-colour table split into byte planes held in AVX-512 registers, and
// the lookup of 64 colour indices at once through them (VBMI's two-table
// byte permute). The palette kernels that have it are built for x86-64 alone,
// each with its target attribute, and run only where PalettePlanesAvailable
// says so; everywhere else the plain kernels do the same work.
#pragma once
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORB_HAVE_PALETTE_PLANES 1
#include <immintrin.h>

#define ORB_PLANES_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#endif

// Whether this processor, and the system's saving of its registers, run the
// kernels marked ORB_PLANES_TARGET. Always false off x86-64.
inline bool PalettePlanesAvailable() {
#ifdef ORB_HAVE_PALETTE_PLANES
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
  }();
  return available;
#else
  return false;
#endif
}

#ifdef ORB_HAVE_PALETTE_PLANES

// One byte of every colour, by index: plane k holds indices 64k to 64k + 63.
struct TPalettePlanes {
  __m512i Red[4], Green[4], Blue[4];
};

// Colors are 256 words 0x00RRGGBB; the top byte is not looked at. Made
// once a draw, byte by byte: a fraction of a microsecond.
ORB_PLANES_TARGET inline void LoadPalettePlanes(const std::uint32_t* Colors,
                                                TPalettePlanes& Planes) {
  std::uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<std::uint8_t>(Colors[i] >> 16);
    green[i] = static_cast<std::uint8_t>(Colors[i] >> 8);
    blue[i] = static_cast<std::uint8_t>(Colors[i]);
  }
  for (int k = 0; k < 4; ++k) {
    Planes.Red[k] = _mm512_loadu_si512(red + 64 * k);
    Planes.Green[k] = _mm512_loadu_si512(green + 64 * k);
    Planes.Blue[k] = _mm512_loadu_si512(blue + 64 * k);
  }
}

// The plane's byte for each of 64 indices: the low seven bits pick one of
// 128 bytes in each half of the plane, the top bit (High) picks the half.
ORB_PLANES_TARGET inline __m512i LookUpPlane(const __m512i (&Plane)[4], __m512i Indices,
                                             __mmask64 High) {
  const __m512i low = _mm512_permutex2var_epi8(Plane[0], Indices, Plane[1]);
  const __m512i high = _mm512_permutex2var_epi8(Plane[2], Indices, Plane[3]);
  return _mm512_mask_blend_epi8(High, low, high);
}
#endif
