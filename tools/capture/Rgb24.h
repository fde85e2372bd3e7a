// Window pictures (0x00RRGGBB words) as packed rgb24 bytes, the form both the
// raw frames and the video encoder take.
#pragma once
#include <cstddef>
#include <cstdint>

// Out holds Count * 3 bytes.
void PackRgb24(const std::uint32_t* Pixels, std::size_t Count, std::uint8_t* Out);

// The 256 colours of an 8-bit frame (0x00RRGGBB) laid out for
// PackIndexedRgb24: as they are, and each colour's R, G, B bytes as the
// first and as the second pixel of a six-byte pair, so that two pixels cost
// two loads, an or and one 8-byte store.
struct TRgb24Pairs {
  std::uint32_t Colors[256];
  std::uint64_t First[256];
  std::uint64_t Second[256];
};
void MakeRgb24Pairs(const std::uint32_t* Colors, TRgb24Pairs& Out);

// The kernels of the indexed packing, one per instruction set, each exposed
// so that it can be held against the plain form: pixel pairs everywhere,
// and where the processor has AVX-512 VBMI, 64 pixels a step looked up in
// byte planes of the colours (platform/win32/PalettePlanes.h).
enum class TRgb24Path { Pairs, Vbmi };
bool Rgb24PathAvailable(TRgb24Path Path);

// Count colour indices as packed rgb24 through the colours Pairs was made
// of, straight from the 8-bit frame, by Path's kernel. Out holds Count * 3
// bytes.
void PackIndexedRgb24(TRgb24Path Path, const std::uint8_t* Indices, std::size_t Count,
                      const TRgb24Pairs& Pairs, std::uint8_t* Out);
// The same by the best kernel this processor has.
void PackIndexedRgb24(const std::uint8_t* Indices, std::size_t Count, const TRgb24Pairs& Pairs,
                      std::uint8_t* Out);
