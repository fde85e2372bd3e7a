// The window's icon the show embeds is the icon drawing at the window's
// size, made at build time: a disc on a transparent square.
#include <gtest/gtest.h>

#include <vector>

#include "shell/WindowIcon.h"
#include "tools/icon/Icon.h"

namespace {
TEST(WindowIcon, IsTheIconDrawnAtItsSize) {
  const std::vector<std::uint32_t> drawn = DrawIcon(kWindowIconSize);
  const std::vector<std::uint32_t> embedded(kWindowIcon,
                                            kWindowIcon + kWindowIconSize * kWindowIconSize);
  ASSERT_EQ(embedded.size(), drawn.size());
  EXPECT_TRUE(embedded == drawn) << "the embedded icon is not the drawing";
  constexpr int kMiddle = kWindowIconSize / 2;
  EXPECT_EQ(embedded.front() >> 24, 0u) << "a corner is not transparent";
  EXPECT_EQ(embedded[kMiddle * kWindowIconSize + kMiddle] >> 24, 0xFFu) << "the middle is not opaque";
}
}  // namespace
