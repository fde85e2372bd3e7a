#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/kernels/Reference.h"
#include "raster/FrameBuffers.h"
#include "platform/win32/PaletteBlit.h"
#include "platform/win32/Win32.h"

namespace {
TEST(BlitKernel, PairsMatchThePlainRowAtEveryLengthAndAlignment) {
  std::mt19937 rng(3);
  std::uint32_t lut[256];
  for (auto& c : lut) c = rng() & 0x00FFFFFFu;
  TPairLut pairs;
  MakePairLut(lut, pairs);
  std::vector<std::uint8_t> src(kFrameWidth + 8);
  for (auto& v : src) v = static_cast<std::uint8_t>(rng());
  constexpr std::uint32_t kFence = 0xDEADBEEF;
  for (int count : {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 637, 639, 640})
    for (int srcOffset : {0, 1, 3})
      for (int dstOffset : {0, 1}) {
        std::vector<std::uint32_t> want(count + 4, kFence), got(count + 4, kFence);
        PaletteBlitRow(src.data() + srcOffset, want.data() + dstOffset, count, lut);
        PaletteBlitRowPairs(src.data() + srcOffset, got.data() + dstOffset, count, pairs);
        ASSERT_EQ(got, want) << count << " pixels, offsets " << srcOffset << "/" << dstOffset;
      }
}

// Magnified rows: each pixel of the plain row repeated Scale times, nothing
// written past the end.
TEST(BlitKernel, ScaledRowsRepeatThePlainRowsPixels) {
  std::mt19937 rng(5);
  std::uint32_t lut[256];
  for (auto& c : lut) c = rng() & 0x00FFFFFFu;
  TPairLut pairs;
  MakePairLut(lut, pairs);
  std::vector<std::uint8_t> src(kFrameWidth);
  for (auto& v : src) v = static_cast<std::uint8_t>(rng());
  constexpr std::uint32_t kFence = 0xDEADBEEF;
  for (int scale = 1; scale <= 8; ++scale)
    for (int count : {0, 1, 2, 3, 9, 639, 640}) {
      std::vector<std::uint32_t> plain(count);
      PaletteBlitRow(src.data(), plain.data(), count, lut);
      std::vector<std::uint32_t> want(count * scale + 1, kFence), got(want.size(), kFence);
      for (int i = 0; i < count * scale; ++i) want[i] = plain[i / scale];
      PaletteBlitRowScaled(src.data(), got.data(), count, pairs, scale);
      ASSERT_EQ(got, want) << count << " pixels at scale " << scale;
    }
}

// A magnified device context: the draw lands as blocks at the scaled place,
// clipped in logical units, rows Pitch apart, nothing else touched.
TEST(BlitKernel, MagnifiedDrawIsThePlainDrawInBlocks) {
  std::mt19937 rng(11);
  TTestFrame frame;
  frame.Fill(rng);
  for (int i = 0; i < kColorTableSize; ++i) {
    const std::uint32_t c = rng();
    frame.dib.ColorTable[i] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8),
                               static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 24)};
  }
  std::vector<std::uint32_t> plain(kFrameWidth * kFrameHeight);
  ReferencePresent(frame.dib, plain.data());
  constexpr std::uint32_t kFence = 0xDEADBEEF;
  const struct {
    int Scale, X, Y, Width, Height;  // logical size of the context
  } cases[] = {{2, 0, 0, 640, 480}, {3, 0, 0, 640, 480}, {2, 5, 7, 300, 200}, {3, -4, -3, 640, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.Scale) + " at " + std::to_string(c.X) + "," +
                 std::to_string(c.Y));
    const int pitch = c.Width * c.Scale + 5;
    std::vector<std::uint32_t> surface(static_cast<std::size_t>(pitch) * c.Height * c.Scale, kFence);
    TDeviceContext dc{surface.data(), c.Width, c.Height, pitch, c.Scale};
    frame.dib.DrawAt(&dc, c.X, c.Y);
    for (int y = 0; y < c.Height * c.Scale; ++y)
      for (int x = 0; x < pitch; ++x) {
        const int lx = x / c.Scale - c.X, ly = y / c.Scale - c.Y;
        const bool drawn = x < c.Width * c.Scale && lx >= 0 && ly >= 0 && lx < kFrameWidth &&
                           ly < kFrameHeight;
        const std::uint32_t want = drawn ? plain[ly * kFrameWidth + lx] : kFence;
        ASSERT_EQ(surface[static_cast<std::size_t>(y) * pitch + x], want) << x << "," << y;
      }
  }
}

// The whole draw through the device context, unclipped and clipped, against
// the per-pixel rule; reserved bytes in the colour table must not leak.
TEST(BlitKernel, DrawMatchesTheColourTableRule) {
  std::mt19937 rng(9);
  TTestFrame frame;
  frame.Fill(rng);
  for (int i = 0; i < kColorTableSize; ++i) {
    const std::uint32_t c = rng();
    frame.dib.ColorTable[i] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8),
                               static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 24)};
  }
  std::vector<std::uint32_t> expected(kFrameWidth * kFrameHeight);
  ReferencePresent(frame.dib, expected.data());

  struct Case {
    int x, y;
  };
  for (const Case c : {Case{0, 0}, Case{-3, 5}, Case{7, -2}}) {
    std::vector<std::uint32_t> pixels(kFrameWidth * kFrameHeight, 0xFFFFFFFFu);
    TDeviceContext dc{pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth};
    frame.dib.DrawAt(&dc, c.x, c.y);
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x) {
        const int sx = x - c.x, sy = y - c.y;
        const bool covered = sx >= 0 && sx < kFrameWidth && sy >= 0 && sy < kFrameHeight;
        const std::uint32_t want = covered ? expected[sy * kFrameWidth + sx] : 0xFFFFFFFFu;
        ASSERT_EQ(pixels[y * kFrameWidth + x], want)
            << "at " << x << "," << y << " drawn at " << c.x << "," << c.y;
      }
  }
}
}  // namespace
