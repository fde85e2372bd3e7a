#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tools/capture/Rgb24.h"

namespace {
// Every length around the four-pixel groups, with a guard byte after the
// output: the packing must be R, G, B per pixel and write nothing past it.
TEST(PackRgb24, EveryLengthPacksRgbAndStopsAtTheEnd) {
  std::mt19937 rng(5);
  for (std::size_t count = 0; count <= 70; ++count) {
    std::vector<std::uint32_t> px(count);
    for (auto& p : px) p = rng() & 0x00FFFFFFu;
    std::vector<std::uint8_t> out(count * 3 + 1, 0xEE);
    PackRgb24(px.data(), count, out.data());
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(out[3 * i + 0], (px[i] >> 16) & 0xFF) << count << " " << i;
      ASSERT_EQ(out[3 * i + 1], (px[i] >> 8) & 0xFF) << count << " " << i;
      ASSERT_EQ(out[3 * i + 2], px[i] & 0xFF) << count << " " << i;
    }
    ASSERT_EQ(out[count * 3], 0xEE) << count;
  }
}
}  // namespace
