/*
 * Checks how colour table entries ease towards a tint. Each call moves a channel about one eighth
 * of the way from its value to index * tint / 256, in integers that round down, so repeated calls
 * slow down and stop. The tests compare single steps with a floating-point reference, follow
 * entries over many calls to see where they settle, and finish with the green ramp.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/core/FrameFixture.h"
#include "raster/Palette.h"

namespace {
// One channel as first written: (7v + it/256.0) truncated, div 8.
int ReferenceEase(int v, int i, int t) {
  // Cutting before the division by 8 gives the same as a single (1792 * v + i * t) / 2048, since
  // 1792 is 7 * 256, 2048 is 8 * 256 and nothing is negative.
  const long double s = 7 * v + (i * t) / 256.0L;
  return static_cast<int>(std::trunc(s)) / 8;
}

TEST(EaseTint, IntegerRuleEqualsTheFloatingPointRuleEverywhere) {
  Frame f;
  for (int t = 0; t < 256; ++t) {
    for (int v = 0; v < 256; ++v) {
      // With the same v in all entries, one call covers every index. The table is refilled for
      // each v because EaseTint changes it in place.
      for (int i = 0; i < 256; ++i) f.dib.ColorTable[i] = {static_cast<BYTE>(v), 0, 0, 0};
      EaseTint(f.dib, 0, 0, static_cast<std::uint8_t>(t));
      for (int i = 0; i < 256; ++i)
        ASSERT_EQ(f.dib.ColorTable[i].rgbBlue, ReferenceEase(v, i, t))
            << "v " << v << " i " << i << " t " << t;
    }
  }
}

// ticks is the number of the last call that changed the value, or 0 if none did.
struct Settling {
  int index, tint, from, settlesAt, ticks;
};

TEST(EaseTint, SettlesWhereItStopsMoving) {
  // Rounding down makes the resting value depend on the side it is reached from. Index 255 with
  // tint 255 aims at 254: from above it stops there, from below already at 247, where (7 * 247 +
  // 254) / 8 = 1983 / 8 is 247 again.
  const Settling cases[] = {
      {255, 255, 0, 247, 31}, {255, 255, 255, 254, 1}, {255, 128, 0, 120, 25},
      {255, 128, 255, 127, 26}, {128, 128, 0, 57, 20},  {128, 128, 255, 64, 29},
      {100, 200, 0, 71, 22},  {100, 200, 255, 78, 28}, {16, 255, 0, 8, 8},
      {16, 255, 255, 15, 31}, {8, 255, 0, 0, 0},       {8, 255, 255, 7, 31},
      {255, 0, 0, 0, 0},      {255, 0, 255, 0, 31},
  };
  for (const auto& c : cases) {
    Frame f;
    f.dib.ColorTable[c.index].rgbRed = static_cast<BYTE>(c.from);
    int ticks = 0, last = c.from;
    for (int n = 0; n < 100; ++n) {
      EaseTint(f.dib, static_cast<std::uint8_t>(c.tint), 0, 0);
      const int now = f.dib.ColorTable[c.index].rgbRed;
      if (now != last) ticks = n + 1;
      last = now;
    }
    EXPECT_EQ(last, c.settlesAt) << "index " << c.index << " tint " << c.tint << " from " << c.from;
    EXPECT_EQ(ticks, c.ticks) << "index " << c.index << " tint " << c.tint << " from " << c.from;
  }
}

TEST(EaseTint, Sequences) {
  auto run = [](int index, int tint, int from, int steps) {
    Frame f;
    f.dib.ColorTable[index].rgbGreen = static_cast<BYTE>(from);
    std::vector<int> seen{from};
    for (int n = 0; n < steps; ++n) {
      EaseTint(f.dib, 0, static_cast<std::uint8_t>(tint), 0);
      seen.push_back(f.dib.ColorTable[index].rgbGreen);
    }
    return seen;
  };
  EXPECT_EQ(run(200, 0, 255, 6), (std::vector<int>{255, 223, 195, 170, 148, 129, 112}));
  EXPECT_EQ(run(255, 255, 0, 6), (std::vector<int>{0, 31, 58, 82, 103, 121, 137}));
}

TEST(EaseTint, BandBelowTheTargetStaysPut) {
  // The target is 128 * 128 / 256 = 64. Just outside the band values still move: 56 rises to 456 /
  // 8 = 57 and 65 falls to 519 / 8 = 64.
  for (int v = 57; v <= 64; ++v) {
    Frame f;
    f.dib.ColorTable[128].rgbRed = static_cast<BYTE>(v);
    EaseTint(f.dib, 128, 0, 0);
    EXPECT_EQ(f.dib.ColorTable[128].rgbRed, v);
  }
}

TEST(EaseTint, ChannelsAreIndependentAndNothingReaches255) {
  Frame f;
  for (int i = 0; i < 256; ++i) f.dib.ColorTable[i] = {255, 255, 255, 0};
  EaseTint(f.dib, 255, 0, 128);
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& e = f.dib.ColorTable[i];
    EXPECT_EQ(e.rgbRed, (1792 * 255 + i * 255) / 2048) << i;
    EXPECT_EQ(e.rgbGreen, (1792 * 255) / 2048) << i;
    EXPECT_EQ(e.rgbBlue, (1792 * 255 + i * 128) / 2048) << i;
    EXPECT_LE(e.rgbRed, 254);
    EXPECT_EQ(e.rgbReserved, 0);
  }
  EXPECT_EQ(f.dib.ColorTable[0].rgbRed, 223);
}

TEST(InitGreenPalette, RampOfGreenAndTheFirstStepTowardsTheStartingTint) {
  Frame f;
  InitGreenPalette(f.dib);
  EXPECT_EQ(f.dib.ColorTable[200].rgbGreen, 200);
  EXPECT_EQ(f.dib.ColorTable[200].rgbRed, 0);
  EXPECT_EQ(f.dib.ColorTable[200].rgbBlue, 0);
  EaseTint(f.dib, 0, 255, 0);
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& e = f.dib.ColorTable[i];
    // For i above 0, i * 255 / 256 cuts to i - 1, so the step gives (7 * i + i - 1) / 8 = i - 1.
    // That value maps to itself, which is why the second call below changes nothing.
    EXPECT_EQ(e.rgbGreen, i == 0 ? 0 : i - 1) << i;
    EXPECT_EQ(e.rgbRed | e.rgbBlue | e.rgbReserved, 0) << i;
  }
  const RGBQUAD before = f.dib.ColorTable[77];
  EaseTint(f.dib, 0, 255, 0);
  EXPECT_EQ(f.dib.ColorTable[77].rgbGreen, before.rgbGreen);  // settled
}
}  // namespace
