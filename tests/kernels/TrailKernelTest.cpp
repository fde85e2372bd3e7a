/*
 * Holds the trail code to the reference rule at two levels: single rows through a chosen
 * TTrailPath, and whole frames through BuildTrail. The whole-frame test passes its buffers by way
 * of the globals ScreenDIB and TrailDIB, which it must put back before those buffers go. Fixed
 * seeds repeat the same data on every run.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/kernels/Reference.h"
#include "raster/FrameBuffers.h"
#include "raster/Trail.h"

namespace {
constexpr int kGuard = 64;  // bytes watched on each side of a row

// Indexes by enum value, so the names must stay in TTrailPath's order.
std::string PathName(const ::testing::TestParamInfo<TTrailPath>& info) {
  static const char* const names[] = {"Plain", "Ssse3", "Avx2"};
  return names[static_cast<int>(info.param)];
}

class TrailPaths : public ::testing::TestWithParam<TTrailPath> {};

// Each row kernel against the rule, with the three band rows fenced so a
// store past either end of a row shows.
TEST_P(TrailPaths, RowMatchesTheRuleAndStaysInItsRows) {
  // Must come before the kernel call, since running unsupported instructions would kill the test
  // process.
  if (!TrailPathAvailable(GetParam())) GTEST_SKIP() << "not on this processor";
  std::mt19937 rng(11);
  std::array<std::uint8_t, kFrameWidth> src{};
  // The constant fills expose bits leaking between bytes: halving 1 must give 0, but a 16-bit
  // shift of 0x0101 without a mask leaves 128 in the low byte.
  const std::vector<std::function<std::uint8_t(int)>> fills = {
      [&](int) { return static_cast<std::uint8_t>(rng()); },
      [](int x) { return static_cast<std::uint8_t>(x); },  // names its column
      [](int) { return std::uint8_t{255}; },
      [](int) { return std::uint8_t{1}; },
  };
  for (const auto& fill : fills) {
    for (int x = 0; x < kFrameWidth; ++x) src[x] = fill(x);
    std::vector<std::uint8_t> rows[3];
    for (auto& r : rows) r.assign(kFrameWidth + 2 * kGuard, 0xCD);
    ResampleTrailRow(GetParam(), src.data(), rows[0].data() + kGuard,
                     rows[1].data() + kGuard, rows[2].data() + kGuard);
    for (const auto& r : rows) {
      for (int g = 0; g < kGuard; ++g) {
        ASSERT_EQ(r[g], 0xCD) << "store before the row";
        ASSERT_EQ(r[kGuard + kFrameWidth + g], 0xCD) << "store past the row";
      }
      for (int x = 0; x < kFrameWidth; ++x)
        ASSERT_EQ(r[kGuard + x], src[(3 * x) % kFrameWidth] >> 1) << "column " << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachPath, TrailPaths,
                         ::testing::Values(TTrailPath::Plain, TTrailPath::Ssse3,
                                           TTrailPath::Avx2),
                         PathName);

TEST(TrailKernel, WholeTrailMatchesTheRuleOnRandomFrames) {
  TTestFrame screen, trail, expected;
  TFastDIB* const savedScreen = ScreenDIB;
  TFastDIB* const savedTrail = TrailDIB;
  ScreenDIB = &screen.dib;
  TrailDIB = &trail.dib;
  std::mt19937 rng(5);
  for (int round = 0; round < 3; ++round) {
    screen.Fill(rng);
    trail.Fill(rng);  // stale contents must all be replaced
    BuildTrail();
    ReferenceTrail(screen.dib, expected.dib);
    // EXPECT lets the loop go on to the restore below; an ASSERT would return early and leave the
    // globals pointing at destroyed frames.
    EXPECT_TRUE(SamePixels(trail.dib, expected.dib)) << "round " << round;
  }
  ScreenDIB = savedScreen;
  TrailDIB = savedTrail;
}
}  // namespace
