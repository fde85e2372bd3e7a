/*
 * Holds the table of known frames and computes the digests and text rows it is made of; a row from
 * KnownFrameRow is a ready initializer for one table entry.
 */
#include "tests/core/KnownFrames.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

const TKnownFrame kKnownFrames[kKnownTicks] = {
#include "tests/core/KnownFrames.inc"
};

std::uint64_t FrameDigest(const std::uint8_t* Bytes, std::size_t Size) {
  std::uint64_t h = kDigestStart;
  std::size_t k = 0;
  for (; k + 8 <= Size; k += 8) {
    std::uint64_t w;
    // Copied rather than read through a cast pointer, since Bytes need not be aligned for a 64-bit
    // read.
    std::memcpy(&w, Bytes + k, 8);
    h = DigestStep(h, w);
  }
  for (; k < Size; ++k) h = DigestStep(h, Bytes[k]);
  return h;
}

std::string KnownFrameRow(const TKnownFrame& Frame) {
  char row[96];
  std::snprintf(row, sizeof row,
                "{0x%016" PRIx64 "u, 0x%08" PRIx32 "u, 0x%08" PRIx32 "u, %" PRIu32 "},",
                Frame.Picture, Frame.Palette, Frame.Indices, Frame.Lit);
  return row;
}
