// The in-memory window: what a paint shows and hands its sink, whether the
// picture moves into the window's memory or is composed into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/vcl/Headless.h"

namespace {
constexpr int kWidth = 64, kHeight = 48;
constexpr TColor kBackground = 0x00102030;

void Fill(TBitmap& b, std::uint32_t seed) {
  for (int i = 0; i < b.Width() * b.Height(); ++i)
    b.Pixels()[i] = (seed + static_cast<std::uint32_t>(i) * 2654435761u) & 0x00FFFFFF;
}

// The picture cut at the window's edges, the background where it does not
// reach.
std::vector<std::uint32_t> Shown(const TBitmap& b) {
  std::vector<std::uint32_t> w(kWidth * kHeight, kBackground);
  for (int y = 0; y < std::min(kHeight, b.Height()); ++y)
    for (int x = 0; x < std::min(kWidth, b.Width()); ++x)
      w[y * kWidth + x] = b.Pixels()[y * b.Width() + x];
  return w;
}

struct TWindowFixture {
  THeadlessBackend backend;
  std::vector<std::uint32_t> painted;
  TWindowFixture() {
    TWindowDesc desc;
    desc.Width = kWidth;
    desc.Height = kHeight;
    backend.CreateWindow(desc);
    backend.OnPaint = [this](const std::uint32_t* pixels, int w, int h, std::int64_t) {
      painted.assign(pixels, pixels + w * h);
    };
  }
};

TEST(HeadlessPaint, OnlyAPictureOfTheWindowsSizeMovesIntoTheWindow) {
  const struct {
    const char* Name;
    int Width, Height;
    bool Moves;
  } cases[] = {
      {"window's size", kWidth, kHeight, true},   {"narrower", kWidth - 1, kHeight, false},
      {"wider", kWidth + 1, kHeight, false},      {"shorter", kWidth, kHeight - 1, false},
      {"taller", kWidth, kHeight + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWindowFixture f;
    TBitmap picture(c.Width, c.Height);
    Fill(picture, 1);
    const std::vector<std::uint32_t> expected = Shown(picture);
    f.backend.PaintWindow(&picture, kBackground);
    EXPECT_EQ(f.painted, expected);
    EXPECT_EQ(f.backend.Window(), expected);
    EXPECT_EQ(picture.Pixels() == f.backend.Window().data(), c.Moves);
  }
}

// Drawn in place, the next frame is in the window before its paint; a
// picture of another size takes the window over; destroying the window
// sends the pixels home.
TEST(HeadlessPaint, APictureInTheWindowKeepsItsPixelsThroughEveryChange) {
  TWindowFixture f;
  TBitmap picture(kWidth, kHeight);
  Fill(picture, 1);
  f.backend.PaintWindow(&picture, kBackground);
  Fill(picture, 2);
  EXPECT_EQ(f.backend.Window(), Shown(picture));
  f.backend.PaintWindow(&picture, kBackground);
  EXPECT_EQ(f.painted, Shown(picture));

  {
    TBitmap small(10, 10);
    Fill(small, 3);
    f.backend.PaintWindow(&small, kBackground);
    EXPECT_EQ(f.painted, Shown(small));
    EXPECT_NE(picture.Pixels(), f.backend.Window().data());
    Fill(picture, 2);  // home again: the window is not touched
    EXPECT_EQ(f.backend.Window(), Shown(small));
  }

  f.backend.PaintWindow(&picture, kBackground);
  Fill(picture, 4);
  f.backend.DestroyWindow();
  EXPECT_TRUE(f.backend.Window().empty());
  TBitmap same(kWidth, kHeight);
  Fill(same, 4);
  EXPECT_EQ(Shown(picture), Shown(same)) << "the pixels came home";
}
}  // namespace
