#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "tests/kernels/Reference.h"
#include "raster/FrameBuffers.h"
#include "raster/GlowLine.h"

namespace {
struct TLine {
  int x1, y1, x2, y2;
};

// Draws the lines both ways on two copies of one background and compares.
void ExpectSameAsReference(TFastDIB& fast, TFastDIB& slow, const std::vector<TLine>& lines) {
  for (const TLine& l : lines) {
    DrawGlowLine(l.x1, l.y1, l.x2, l.y2, fast);
    ReferenceGlowLine(l.x1, l.y1, l.x2, l.y2, slow);
  }
  for (int y = 0; y < fast.Height; ++y)
    for (int x = 0; x < fast.Width; ++x)
      ASSERT_EQ(fast.ReadPixel(y, x), slow.ReadPixel(y, x)) << "at " << x << "," << y;
}

TEST(GlowKernel, FrameLinesMatchTheSteppingRule) {
  std::mt19937 rng(17);
  TTestFrame fast, slow;
  fast.Fill(rng);  // every starting value, so the cap is met everywhere
  std::memcpy(slow.dib.Bits, fast.dib.Bits, kFrameWidth * kFrameHeight);
  std::vector<TLine> lines = {
      {0, 0, 639, 479}, {639, 479, 0, 0}, {0, 479, 639, 0}, {639, 0, 0, 479},
      {0, 0, 639, 0},   {639, 5, 0, 5},   {3, 0, 3, 479},   {8, 479, 8, 0},
      {7, 7, 7, 7},     {0, 0, 479, 479}, {479, 0, 0, 479}, {0, 0, 479, 478},
      {10, 10, 13, 11}, {13, 11, 10, 10}, {0, 0, 2, 1},     {2, 1, 0, 0},
      {478, 479, 0, 0},
  };
  for (int i = 0; i < 6000; ++i) {
    // Very short lines, where the rounding of the error decides, short ones
    // like the meshes' and long ones, every direction.
    const int reach = i % 3 == 0 ? 12 : i % 3 == 1 ? 60 : 640;
    const int x1 = rng() % kFrameWidth, y1 = rng() % kFrameHeight;
    const int x2 = std::clamp(x1 + static_cast<int>(rng() % (2 * reach + 1)) - reach, 0, 639);
    const int y2 = std::clamp(y1 + static_cast<int>(rng() % (2 * reach + 1)) - reach, 0, 479);
    lines.push_back({x1, y1, x2, y2});
  }
  ExpectSameAsReference(fast.dib, slow.dib, lines);
}

// A row table that is not the pixel block cut in order (here the rows upside
// down) is walked through the table, pixel by pixel.
TEST(GlowKernel, RowsOutOfBlockOrderAreReachedThroughTheRowTable) {
  TTestFrame fast, slow;
  std::vector<std::uint8_t*> upsideDown[2];
  TTestFrame* frames[2] = {&fast, &slow};
  for (int k = 0; k < 2; ++k) {
    for (int y = 0; y < kFrameHeight; ++y)
      upsideDown[k].push_back(frames[k]->dib.Bits + (kFrameHeight - 1 - y) * kFrameWidth);
  }
  std::uint8_t** const fastRows = fast.dib.Rows;
  std::uint8_t** const slowRows = slow.dib.Rows;
  fast.dib.Rows = upsideDown[0].data();
  slow.dib.Rows = upsideDown[1].data();
  ExpectSameAsReference(fast.dib, slow.dib,
                        {{0, 0, 639, 479}, {5, 470, 600, 3}, {3, 0, 40, 479}, {600, 2, 10, 9}});
  fast.dib.Rows = fastRows;
  slow.dib.Rows = slowRows;
  EXPECT_NE(fast.dib.ReadPixel(479, 0), 0) << "row 0 of the table is the block's last row";
}

// Beyond any frame's lines: the longest the quotient table covers and past
// it, where the plain stepping takes over.
TEST(GlowKernel, LongLinesOnALargeBufferMatchTheSteppingRule) {
  constexpr int kSide = 1100;
  TFastDIB fast, slow;
  fast.Resize(kSide, kSide, 8, 0);
  slow.Resize(kSide, kSide, 8, 0);
  const std::vector<TLine> lines = {
      {0, 0, 1023, 1022}, {1023, 1022, 0, 0}, {0, 5, 1023, 0},  {0, 0, 1024, 1023},
      {1099, 0, 0, 1098}, {0, 0, 1099, 1},    {5, 1099, 4, 0},  {0, 0, 1022, 1023},
      {0, 0, 1023, 341},  {1023, 681, 0, 0},  {0, 0, 1099, 1099},
  };
  ExpectSameAsReference(fast, slow, lines);
}
}  // namespace
