/*
 * Checks how an 8-bit frame buffer addresses its pixels and how a draw turns them into 32-bit
 * colours. Pixels go in by row and column, DrawAt looks each one up in the colour table, and the
 * tests read the result back from the memory of a TBitmap. The lookup happens at the draw, so
 * table and pixels may be set in either order before it.
 */
#include <gtest/gtest.h>

#include "tests/core/FrameFixture.h"
#include "platform/vcl/Graphics.h"

namespace {
TEST(TFastDIB, RowComesBeforeColumn) {
  Frame f;
  f.dib.WritePixel(10, 20, 200);
  EXPECT_EQ(f.dib.ReadPixel(10, 20), 200);
  EXPECT_EQ(f.dib.Rows[10][20], 200);
  EXPECT_EQ(f.dib.Bits[10 * 640 + 20], 200);
  EXPECT_EQ(f.dib.ReadPixel(20, 10), 0);
  EXPECT_EQ(f.dib.Stride, 640);
  EXPECT_EQ(f.dib.Rows[0], f.dib.Bits);
}

TEST(TFastDIB, FreshBufferIsZeroAndDrawsBlack) {
  TFastDIB dib;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& e = dib.ColorTable[i];
    ASSERT_EQ(e.rgbRed | e.rgbGreen | e.rgbBlue | e.rgbReserved, 0);
  }
  dib.Resize(640, 480, 8, 0);
  TBitmap canvas(640, 480);
  // A fill that is not black, so that zeros afterwards can only come from the draw.
  std::fill(canvas.Pixels(), canvas.Pixels() + 640 * 480, 0x123456u);
  dib.DrawAt(canvas.Canvas()->Handle(), 0, 0);
  for (int k = 0; k < 640 * 480; ++k) ASSERT_EQ(canvas.Pixels()[k], 0u) << k;
}

TEST(TFastDIB, DrawAtMapsTopLeftAndBottomRightThroughTheTableAsItIsNow) {
  Frame f;
  f.dib.WritePixel(0, 0, 1);
  f.dib.WritePixel(479, 639, 2);
  // RGBQUAD lists blue, green, red, so {0x30, 0x20, 0x10} must arrive as 0x102030.
  f.dib.ColorTable[1] = {0x30, 0x20, 0x10, 0};
  f.dib.ColorTable[2] = {0x03, 0x02, 0x01, 0x99};  // the reserved byte never shows
  TBitmap canvas(640, 480);
  f.dib.DrawAt(canvas.Canvas()->Handle(), 0, 0);
  EXPECT_EQ(canvas.Pixels()[0], 0x102030u);
  EXPECT_EQ(canvas.Pixels()[640 * 480 - 1], 0x010203u);

  // A table entry changed after a draw shows on the next one, every pixel of
  // that index, with no pixel rewritten.
  f.dib.ColorTable[0] = {0, 0, 0xFF, 0};
  f.dib.DrawAt(canvas.Canvas()->Handle(), 0, 0);
  EXPECT_EQ(canvas.Pixels()[1], 0xFF0000u);
  EXPECT_EQ(canvas.Pixels()[640 * 300 + 77], 0xFF0000u);
  EXPECT_EQ(canvas.Pixels()[0], 0x102030u);
}

TEST(TFastDIB, DrawAtIsClippedToTheDeviceContext) {
  Frame f;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) f.dib.WritePixel(y, x, static_cast<std::uint8_t>(x));
  for (int i = 0; i < 256; ++i) f.dib.ColorTable[i] = {static_cast<BYTE>(i), 0, 0, 0};
  TBitmap small(100, 50);
  // With the left edge at -10, canvas column 0 shows picture column 10 and column 99 shows 109.
  // The result counts the 50 rows that fit, not the picture's 480.
  EXPECT_EQ(f.dib.DrawAt(small.Canvas()->Handle(), -10, 0), 50);
  EXPECT_EQ(small.Pixels()[0], 10u);
  EXPECT_EQ(small.Pixels()[99], 109u);
}
}  // namespace
