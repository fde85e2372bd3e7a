/*
 * Draws lines into a zeroed frame and compares the pixels left non-zero, and their values, with
 * expected ones. Line ends are passed as x, y while the buffer is read as row, column, so the
 * coordinates swap between drawing and checking. Drawing adds to what is there, so the line cases
 * get a fresh frame each, while the check of repeated brightening keeps one on purpose.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/core/FrameFixture.h"
#include "raster/GlowLine.h"

namespace {
using Pixels = std::vector<std::pair<int, int>>;

struct LineCase {
  int x1, y1, x2, y2;
  Pixels pixels;
};

TEST(DrawGlowLine, CoversExactlyThesePixels) {
  // A point halfway between two rows goes towards the line's end: from (0, 0) to (2, 1) the height
  // 0.5 at x 1 becomes 1, but from (2, 1) to (0, 0) it becomes 0.
  const LineCase cases[] = {
      {7, 7, 7, 7, {{7, 7}}},
      {10, 10, 13, 11, {{10, 10}, {11, 10}, {12, 11}, {13, 11}}},
      {13, 11, 10, 10, {{13, 11}, {12, 11}, {11, 10}, {10, 10}}},
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},  // not the same set as its reverse
      {0, 0, 6, 3, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
      {6, 3, 0, 0, {{6, 3}, {5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {5, 5, 5, 9, {{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}},
  };
  for (const auto& c : cases) {
    Frame f;
    DrawGlowLine(c.x1, c.y1, c.x2, c.y2, f.dib);
    const std::set<std::pair<int, int>> expected(c.pixels.begin(), c.pixels.end());
    EXPECT_EQ(f.Lit(), expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    // Exactly 48 also shows that no pixel is brightened twice, which would leave 96.
    for (const auto& [x, y] : c.pixels) EXPECT_EQ(f.dib.ReadPixel(y, x), 48);
  }
}

TEST(DrawGlowLine, LongLinesCoverOnePixelPerMajorStep) {
  Frame horizontal;
  DrawGlowLine(0, 0, 639, 0, horizontal.dib);
  EXPECT_EQ(horizontal.Lit().size(), 640u);

  Frame diagonal;
  DrawGlowLine(0, 0, 639, 479, diagonal.dib);
  const auto lit = diagonal.Lit();
  EXPECT_EQ(lit.size(), 640u);
  for (const auto& p : Pixels{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 5}})
    EXPECT_TRUE(lit.count(p)) << p.first << "," << p.second;
}

TEST(DrawGlowLine, BrightensBy48CappedAt255) {
  // 207 + 48 is exactly 255, while 208 + 48 is 256, which would wrap to 0 in a byte without the
  // cap.
  const std::pair<int, int> cases[] = {{0, 48}, {200, 248}, {207, 255}, {208, 255}, {255, 255}};
  for (const auto& [before, after] : cases) {
    Frame f;
    f.dib.WritePixel(3, 4, static_cast<std::uint8_t>(before));
    DrawGlowLine(4, 3, 4, 3, f.dib);
    EXPECT_EQ(f.dib.ReadPixel(3, 4), after) << before;
  }
  Frame f;
  const int steps[] = {48, 96, 144, 192, 240, 255};
  for (int expected : steps) {
    DrawGlowLine(9, 9, 9, 9, f.dib);
    EXPECT_EQ(f.dib.ReadPixel(9, 9), expected);
  }
}

TEST(DrawLineIfInside, DropsALineWithAnyEndOutside) {
  struct Case {
    int x1, y1, x2, y2;
    bool drawn;
  };
  // The last column is 639 and the last row 479. A line with one end outside is dropped whole, not
  // clipped, even when nearly all of it lies inside, as from (10, 10) to (640, 10).
  const Case cases[] = {
      {639, 479, 600, 400, true}, {0, 0, 639, 0, true},     {10, 10, 640, 10, false},
      {10, 10, 10, 480, false},   {-1, 10, 10, 10, false},  {10, -1, 10, 10, false},
      {640, 10, 10, 10, false},   {10, 10, 10, -1, false},
  };
  for (const auto& c : cases) {
    Frame f;
    DrawLineIfInside(c.x1, c.y1, c.x2, c.y2, f.dib);
    EXPECT_EQ(!f.Lit().empty(), c.drawn) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST(SignOf, Signs) {
  EXPECT_EQ(SignOf(3.5), 1);
  EXPECT_EQ(SignOf(-0.25), -1);
  EXPECT_EQ(SignOf(0.0), 0);
  EXPECT_EQ(SignOf(-0.0), 0);
}
}  // namespace
