// Window pictures (0x00RRGGBB words) as packed rgb24 bytes, the form both the
// raw frames and the video encoder take.
#pragma once
#include <cstddef>
#include <cstdint>

// Out holds Count * 3 bytes.
void PackRgb24(const std::uint32_t* Pixels, std::size_t Count, std::uint8_t* Out);

// The 256 colours of an 8-bit frame (0x00RRGGBB) laid out for
// PackIndexedRgb24: each colour's R, G, B bytes as the first and as the
// second pixel of a six-byte pair, so that two pixels cost two loads, an or
// and one 8-byte store.
struct TRgb24Pairs {
  std::uint64_t First[256];
  std::uint64_t Second[256];
};
void MakeRgb24Pairs(const std::uint32_t* Colors, TRgb24Pairs& Out);

// Count colour indices as packed rgb24 through the colours Pairs was made
// of, straight from the 8-bit frame. Out holds Count * 3 bytes.
void PackIndexedRgb24(const std::uint8_t* Indices, std::size_t Count, const TRgb24Pairs& Pairs,
                      std::uint8_t* Out);
