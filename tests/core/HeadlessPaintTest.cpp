// The in-memory window: what a paint hands its sink, with and without a
// window copy kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vcl/Headless.h"

namespace {
constexpr int kWidth = 64, kHeight = 48;
constexpr TColor kBackground = 0x00102030;

struct TPaintCase {
  const char* Name;
  int PictureWidth, PictureHeight;
  bool KeepWindow;
  bool HandedOnAsItIs;  // the sink sees the picture's own pixels
};

TEST(HeadlessPaint, OnlyAPictureThatCoversTheWindowRowForRowGoesUncopied) {
  const TPaintCase cases[] = {
      {"covering, not kept", kWidth, kHeight, false, true},
      {"taller, not kept", kWidth, kHeight + 5, false, true},
      {"covering, kept", kWidth, kHeight, true, false},
      {"narrower, not kept", kWidth - 1, kHeight, false, false},
      {"wider, not kept", kWidth + 1, kHeight, false, false},
      {"shorter, not kept", kWidth, kHeight - 1, false, false},
  };
  for (const TPaintCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THeadlessBackend backend;
    backend.KeepWindow = c.KeepWindow;
    TWindowDesc desc;
    desc.Width = kWidth;
    desc.Height = kHeight;
    backend.CreateWindow(desc);
    TBitmap picture(c.PictureWidth, c.PictureHeight);
    for (int i = 0; i < c.PictureWidth * c.PictureHeight; ++i)
      picture.Pixels()[i] = static_cast<std::uint32_t>(i) * 2654435761u & 0x00FFFFFF;

    // What the window must show: the picture cut at the window's edges, the
    // background where it does not reach.
    std::vector<std::uint32_t> expected(kWidth * kHeight, kBackground);
    for (int y = 0; y < std::min(kHeight, c.PictureHeight); ++y)
      for (int x = 0; x < std::min(kWidth, c.PictureWidth); ++x)
        expected[y * kWidth + x] = picture.Pixels()[y * c.PictureWidth + x];

    const std::uint32_t* seen = nullptr;
    std::vector<std::uint32_t> got;
    backend.OnPaint = [&](const std::uint32_t* pixels, int w, int h, std::int64_t) {
      ASSERT_EQ(w, kWidth);
      ASSERT_EQ(h, kHeight);
      seen = pixels;
      got.assign(pixels, pixels + w * h);
    };
    backend.PaintWindow(&picture, kBackground);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(seen == picture.Pixels(), c.HandedOnAsItIs);
    // A window that is kept, or had to be composed, holds what was shown.
    if (!c.HandedOnAsItIs) {
      EXPECT_EQ(backend.Window(), expected);
    }
  }
}
}  // namespace
