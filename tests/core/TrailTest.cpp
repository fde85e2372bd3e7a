#include <gtest/gtest.h>

#include <cstring>
#include <random>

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
    std::memset(trail.dib.Bits, 0xAB, kFrameWidth * kFrameHeight);  // stale
  }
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

TEST_F(Trail, OnePixelLeavesThreeByThreeEchoes) {
  screen.dib.WritePixel(3, 3, 200);
  BuildAndCopyBack();
  const std::set<std::pair<int, int>> echoes = {{1, 1}, {1, 161}, {1, 321}};
  EXPECT_EQ(screen.Lit(), echoes);
  for (const auto& [x, y] : echoes) EXPECT_EQ(screen.dib.ReadPixel(y, x), 100);
  EXPECT_EQ(std::memcmp(screen.dib.Bits, trail.dib.Bits, kFrameWidth * kFrameHeight), 0);
}

TEST_F(Trail, RowsOffTheSamplingLeaveNothing) {
  for (int x = 0; x < kFrameWidth; ++x) screen.dib.WritePixel(1, x, 255);
  BuildAndCopyBack();
  EXPECT_TRUE(screen.Lit().empty());
}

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
  CopyRows(a.dib, b.dib, 5, 7, 100, 200, 3, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(b.dib.ReadPixel(200 + i, 100 + j), a.dib.ReadPixel(7 + i, 5 + j));
  EXPECT_EQ(b.dib.ReadPixel(199, 100), 0);
  EXPECT_EQ(b.dib.ReadPixel(200, 103), 0);
}
}  // namespace
