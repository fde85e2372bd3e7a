// The frames of the whole show as they were drawn when the table in
// KnownFrames.inc was made: ticks 1 to kKnownTicks of a run with no data
// files (no music, so no sound shapes them, and no closing picture). Each
// is kept as digests, so that a test that records a frame that differs can
// say on which tick it first did and what differs in it.
//
// To make the table again after a change that is meant to move pixels, run
// WholeShow.EveryFrameIsTheKnownOne with ORB_WRITE_KNOWN_FRAMES naming the
// table, from the top of the tree, then build again:
//
//   ORB_WRITE_KNOWN_FRAMES=$PWD/tests/core/KnownFrames.inc build/tests/core/test_core --gtest_filter=WholeShow.EveryFrameIsTheKnownOne
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kKnownTicks = 1022;

struct TKnownFrame {
  std::uint64_t Picture;   // FrameDigest of the frame as rgb24, the capture's raw frame
  std::uint32_t Palette;   // low half of FrameDigest of the 256 colours, R, G, B each
  std::uint32_t Indices;   // low half of FrameDigest of the 640 by 480 colour indices
  std::uint32_t Lit;       // how many of those indices are not 0
};
extern const TKnownFrame kKnownFrames[kKnownTicks];  // [k]: tick k + 1

// FNV-1a over 8-byte little-endian words, a tail shorter than a word byte by
// byte: the same whether the bytes come at once or a word at a time.
constexpr std::uint64_t kDigestStart = 0xcbf29ce484222325u;
constexpr std::uint64_t DigestStep(std::uint64_t Digest, std::uint64_t Word) {
  return (Digest ^ Word) * 0x100000001b3u;
}
std::uint64_t FrameDigest(const std::uint8_t* Bytes, std::size_t Size);

// One row of the table as KnownFrames.inc writes it.
std::string KnownFrameRow(const TKnownFrame& Frame);
