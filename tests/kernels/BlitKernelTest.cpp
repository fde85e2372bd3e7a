#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/kernels/Reference.h"
#include "raster/FrameBuffers.h"
#include "platform/win32/PaletteBlit.h"
#include "platform/win32/Win32.h"

namespace {
struct TRunCase {
  TBlitPath Path;
  bool Stream;
};

void PrintTo(const TRunCase& c, std::ostream* out) {
  *out << (c.Path == TBlitPath::Vbmi ? "VBMI" : "pairs") << (c.Stream ? ", streamed" : "");
}

std::string RunName(const ::testing::TestParamInfo<TRunCase>& info) {
  return std::string(info.param.Path == TBlitPath::Vbmi ? "Vbmi" : "Pairs") +
         (info.param.Stream ? "Streamed" : "Stored");
}

class BlitRuns : public ::testing::TestWithParam<TRunCase> {};

// Each kernel of a run against the plain row: lengths around its steps and
// a whole frame, from sources at any byte and into places at any word of a
// cache line (streamed stores begin only on a line), with fences on both
// sides: nothing is written outside the run.
TEST_P(BlitRuns, MatchThePlainRowAtEveryLengthAndAlignment) {
  const auto [path, stream] = GetParam();
  if (!BlitPathAvailable(path)) GTEST_SKIP() << "not on this processor";
  std::mt19937 rng(3);
  std::uint32_t lut[256];
  for (auto& c : lut) c = rng() & 0x00FFFFFFu;
  TPairLut pairs;
  MakePairLut(lut, pairs);
  constexpr std::size_t kFrame = std::size_t{kFrameWidth} * kFrameHeight;
  std::vector<std::uint8_t> src(kFrame + 8);
  for (auto& v : src) v = static_cast<std::uint8_t>(rng());
  constexpr std::uint32_t kFence = 0xDEADBEEF;
  constexpr std::size_t kLine = 16;  // words in a cache line
  std::vector<std::uint32_t> want(kFrame + 3 * kLine), got(want.size());
  // The first word of got that starts a cache line, with a line of fence before it.
  const std::size_t base =
      kLine + (kLine - reinterpret_cast<std::uintptr_t>(got.data()) / 4 % kLine) % kLine;
  for (std::size_t count : {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200, 639, 640,
                            int{kFrame} - 1, int{kFrame}})
    for (std::size_t srcOffset : {0, 1, 3})
      for (std::size_t dstOffset : {0, 1, 5, 15}) {
        if (count + srcOffset > src.size() || base + dstOffset + count + 1 > got.size()) continue;
        std::fill(want.begin(), want.end(), kFence);
        std::fill(got.begin(), got.end(), kFence);
        const std::size_t at = base + dstOffset;
        PaletteBlitRow(src.data() + srcOffset, want.data() + at, static_cast<int>(count), lut);
        PaletteBlitRun(path, src.data() + srcOffset, got.data() + at, count, pairs, stream);
        ASSERT_EQ(got, want) << count << " pixels, offsets " << srcOffset << "/" << dstOffset;
      }
}

INSTANTIATE_TEST_SUITE_P(EachKernel, BlitRuns,
                         ::testing::Values(TRunCase{TBlitPath::Pairs, false},
                                           TRunCase{TBlitPath::Vbmi, false},
                                           TRunCase{TBlitPath::Vbmi, true}),
                         RunName);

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
