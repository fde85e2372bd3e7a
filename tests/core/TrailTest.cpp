/*
 * Checks how BuildTrail makes a shrunken, dimmed trail from the screen and how CopyRows moves
 * blocks of pixels between buffers. BuildTrail takes no arguments: it reads the buffer behind
 * ScreenDIB and writes the one behind TrailDIB, so both globals must be aimed before a call. One
 * step of the effect is BuildTrail, then CopyRows from trail to screen. A whole-frame copy of that
 * kind makes the two buffers trade pixel blocks, so tests that need the built pixels afterwards
 * take their own copy first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/core/FrameFixture.h"
#include "raster/Trail.h"

namespace {
// Points ScreenDIB and TrailDIB at two buffers of the fixture's own.
class Trail : public ::testing::Test {
 protected:
  void SetUp() override {
    savedScreen_ = ScreenDIB;
    savedTrail_ = TrailDIB;
    ScreenDIB = &screen.dib;
    TrailDIB = &trail.dib;
    // BuildTrail has to write the whole frame: a pixel it skipped would keep 0xAB and show up as
    // lit after the copy back.
    std::memset(trail.dib.Bits, 0xAB, kFrameWidth * kFrameHeight);  // stale
  }
  // Runs before the two frames are destroyed, so the globals do not point at dead buffers.
  void TearDown() override {
    ScreenDIB = savedScreen_;
    TrailDIB = savedTrail_;
  }
  void BuildAndCopyBack() {
    BuildTrail();
    CopyRows(*TrailDIB, *ScreenDIB, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
  }
  Frame screen, trail;

 private:
  TFastDIB *savedScreen_ = nullptr, *savedTrail_ = nullptr;
};

// Destination (dx, dy) takes source (3 * dx mod 640, 3 * dy mod 480) at half its value. For (500,
// 300) that is 1500 - 1280 = 220 and 900 - 480 = 420.
TEST_F(Trail, SamplesEveryThirdColumnAndRowModuloTheFrame) {
  // Each source pixel holds a value that names it, doubled so halving keeps it.
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x)
      screen.dib.WritePixel(y, x, static_cast<std::uint8_t>(2 * ((x + 7 * y) % 128)));
  BuildTrail();
  struct Case {
    int dx, dy, sx, sy;
  };
  const Case cases[] = {
      {0, 0, 0, 0},     {213, 0, 639, 0},   {214, 0, 2, 0},   {426, 0, 638, 0},
      {427, 0, 1, 0},   {639, 0, 637, 0},   {0, 159, 0, 477}, {0, 160, 0, 0},
      {0, 320, 0, 0},   {0, 479, 0, 477},   {500, 300, 220, 420},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trail.dib.ReadPixel(c.dy, c.dx), screen.dib.ReadPixel(c.sy, c.sx) / 2)
        << "destination " << c.dx << "," << c.dy;
}

// Column 1 is the sole solution of 3 * dx = 3 modulo 640, as 3 and 640 share no factor. Since 480
// is a multiple of 3, rows 1, 161 and 321 all reach source row 3 (3 * 161 = 483, less 480), so the
// echoes stand in one column.
TEST_F(Trail, OnePixelLeavesThreeByThreeEchoes) {
  screen.dib.WritePixel(3, 3, 200);
  BuildTrail();
  const std::vector<std::uint8_t> built(trail.dib.Bits, trail.dib.Bits + kFrameWidth * kFrameHeight);
  CopyRows(*TrailDIB, *ScreenDIB, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
  const std::set<std::pair<int, int>> echoes = {{1, 1}, {1, 161}, {1, 321}};
  EXPECT_EQ(screen.Lit(), echoes);
  for (const auto& [x, y] : echoes) EXPECT_EQ(screen.dib.ReadPixel(y, x), 100);
  EXPECT_EQ(std::memcmp(screen.dib.Bits, built.data(), built.size()), 0);
}

// The whole trail copied back moves its block into the screen, rows and
// all; the screen's colours stay its own, and the next trail is built in the
// block the screen gave up, every pixel of it.
TEST_F(Trail, TheWholeTrailCopiedBackHandsItsBlockOver) {
  std::mt19937 rng(3);
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) screen.dib.WritePixel(y, x, rng() & 0xFF);
  screen.dib.ColorTable[7] = {1, 2, 3, 0};
  trail.dib.ColorTable[7] = {9, 9, 9, 0};
  // The second round builds in the block that was the screen's before the first swap, which shows
  // that both blocks keep working after changing hands.
  for (int round = 0; round < 2; ++round) {
    BuildTrail();
    const std::uint8_t* const block = trail.dib.Bits;
    const std::vector<std::uint8_t> built(block, block + kFrameWidth * kFrameHeight);
    CopyRows(*TrailDIB, *ScreenDIB, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
    EXPECT_EQ(screen.dib.Bits, block) << "round " << round;
    for (int y = 0; y < kFrameHeight; ++y)
      ASSERT_EQ(std::memcmp(screen.dib.Rows[y], built.data() + y * kFrameWidth, kFrameWidth), 0)
          << "row " << y << ", round " << round;
    EXPECT_EQ(screen.dib.ColorTable[7].rgbBlue, 1);
    EXPECT_EQ(trail.dib.ColorTable[7].rgbBlue, 9);
  }
}

// Every other copy is a plain one: the source keeps its pixels.
TEST_F(Trail, OtherCopiesLeaveTheSourceAsItWas) {
  Frame other, small;
  small.dib.Resize(kFrameWidth, kFrameHeight / 2, kFrameBits, 0);
  struct Case {
    const char* what;
    TFastDIB *source, *dest;
    int width, height, destY;
  };
  // Each case misses one condition of the handover: full height, destination row 0, a destination
  // of the same size, or the trail as source.
  const Case cases[] = {
      {"a part of the trail", &trail.dib, &screen.dib, kFrameWidth, kFrameHeight - 1, 0},
      {"the trail moved down a row", &trail.dib, &screen.dib, kFrameWidth, kFrameHeight - 1, 1},
      {"the trail into a smaller buffer", &trail.dib, &small.dib, kFrameWidth, kFrameHeight / 2, 0},
      {"another buffer, whole", &other.dib, &screen.dib, kFrameWidth, kFrameHeight, 0},
  };
  for (const Case& c : cases) {
    std::memset(c.source->Bits, 0x5A, kFrameWidth * c.source->Height);
    std::memset(c.dest->Bits, 0, kFrameWidth * c.dest->Height);
    const std::uint8_t* const block = c.source->Bits;
    CopyRows(*c.source, *c.dest, 0, 0, 0, c.destY, c.width, c.height);
    EXPECT_EQ(c.source->Bits, block) << c.what;
    EXPECT_EQ(c.source->ReadPixel(c.height - 1, kFrameWidth - 1), 0x5A) << c.what;
    EXPECT_EQ(c.dest->ReadPixel(c.destY + c.height - 1, kFrameWidth - 1), 0x5A) << c.what;
  }
}

// Sampled rows are multiples of 3, from 0 to 477, so row 1 is never read.
TEST_F(Trail, RowsOffTheSamplingLeaveNothing) {
  for (int x = 0; x < kFrameWidth; ++x) screen.dib.WritePixel(1, x, 255);
  BuildAndCopyBack();
  EXPECT_TRUE(screen.Lit().empty());
}

// Pixel (0, 0) samples itself, so it halves once per step. Its echoes in rows 160 and 320 fade
// along with it.
TEST_F(Trail, HalvesRoundingDownUntilGone) {
  const int chain[] = {255, 127, 63, 31, 15, 7, 3, 1, 0};
  screen.dib.WritePixel(0, 0, 255);
  for (int expected : chain) {
    EXPECT_EQ(screen.dib.ReadPixel(0, 0), expected);
    BuildAndCopyBack();
  }
  EXPECT_TRUE(screen.Lit().empty());
}

TEST(CopyRows, EmptyBlocksCopyNothingAndBlocksLandWhereAsked) {
  Frame a, b;
  std::mt19937 rng(7);
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) a.dib.WritePixel(y, x, rng() & 0xFF);
  for (auto [w, h] : {std::pair{0, 480}, {640, 0}, {-5, 10}, {10, -5}}) {
    CopyRows(a.dib, b.dib, 0, 0, 0, 0, w, h);
    EXPECT_TRUE(b.Lit().empty()) << w << "x" << h;
  }
  // Offsets go x before y, source before destination: columns 5 to 7 of rows 7 and 8 land at
  // column 100, row 200.
  CopyRows(a.dib, b.dib, 5, 7, 100, 200, 3, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(b.dib.ReadPixel(200 + i, 100 + j), a.dib.ReadPixel(7 + i, 5 + j));
  EXPECT_EQ(b.dib.ReadPixel(199, 100), 0);
  EXPECT_EQ(b.dib.ReadPixel(200, 103), 0);
}
}  // namespace
