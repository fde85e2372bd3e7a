// The Windows icon file: its directory, a small image byte for byte (rows
// bottom-up, blue green red alpha, the mask padded to whole words), the
// largest as PNG; and the drawing at a size the ball's square does not
// divide, which the largest needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/os/LittleEndian.h"
#include "tools/icon/IcoWriter.h"
#include "tools/icon/Icon.h"
#include "tools/icon/PngWriter.h"

namespace {
using TBytes = std::vector<std::uint8_t>;

struct TEntry {
  int Width, Height, Bits;
  std::uint32_t Bytes, Offset;
};

std::vector<TEntry> Directory(const TBytes& Ico) {
  std::vector<TEntry> entries;
  if (Ico.size() < 6 || GetLe16(&Ico[0]) != 0 || GetLe16(&Ico[2]) != 1) return entries;
  for (int i = 0; i < GetLe16(&Ico[4]); ++i) {
    const std::uint8_t* e = &Ico[6 + 16 * i];
    entries.push_back({e[0] == 0 ? 256 : e[0], e[1] == 0 ? 256 : e[1], GetLe16(e + 6),
                       GetLe32(e + 8), GetLe32(e + 12)});
  }
  return entries;
}

TEST(IconFile, HoldsEachSizeWhereItsDirectorySays) {
  const std::vector<int> sizes = {16, 32, 48, 256};
  std::vector<TIcoImage> images;
  for (int s : sizes) images.push_back({s, DrawIcon(s)});
  const TBytes ico = EncodeIco(images);
  const std::vector<TEntry> entries = Directory(ico);
  ASSERT_EQ(entries.size(), sizes.size());
  std::uint32_t next = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(entries[i].Width, sizes[i]);
    EXPECT_EQ(entries[i].Height, sizes[i]);
    EXPECT_EQ(entries[i].Bits, 32);
    EXPECT_EQ(entries[i].Offset, next) << "images out of order or overlapping";
    next += entries[i].Bytes;
  }
  EXPECT_EQ(next, ico.size());
  // The largest is the PNG file of its pixels; the others bitmaps whose
  // height counts the mask's rows too.
  const TEntry& big = entries.back();
  EXPECT_TRUE(TBytes(ico.begin() + big.Offset, ico.end()) == EncodePng(images.back().Pixels, 256, 256));
  const std::uint8_t* bitmap = &ico[entries[0].Offset];
  EXPECT_EQ(GetLe32(bitmap), 40u);
  EXPECT_EQ(GetLe32(bitmap + 4), 16u);
  EXPECT_EQ(GetLe32(bitmap + 8), 32u);
  EXPECT_EQ(entries[0].Bytes, 40u + 16 * 16 * 4 + 16 * 4);
}

TEST(IconFile, StoresAnImageBottomUpWithItsMask) {
  // 2 by 2: the top row opaque red and half-clear green, the bottom row
  // clear blue and opaque white.
  const TIcoImage image{2, {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFFFFFFFFu}};
  const TBytes ico = EncodeIco({image});
  const std::vector<TEntry> entries = Directory(ico);
  ASSERT_EQ(entries.size(), 1u);
  const TBytes data(ico.begin() + entries[0].Offset, ico.end());
  ASSERT_EQ(data.size(), 40u + 2 * 2 * 4 + 2 * 4);
  const TBytes pixels(data.begin() + 40, data.begin() + 56);
  EXPECT_EQ(pixels, (TBytes{0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,    // bottom row first
                            0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80}));  // blue green red alpha
  const TBytes mask(data.begin() + 56, data.end());
  EXPECT_EQ(mask, (TBytes{0x80, 0, 0, 0, 0x00, 0, 0, 0})) << "1 only where it is fully clear";
}

TEST(IconFile, RefusesWhatItsDirectoryCannotSay) {
  const std::vector<std::vector<TIcoImage>> wrong = {
      {},
      {{0, {}}},
      {{257, std::vector<std::uint32_t>(257 * 257)}},
      {{2, {1, 2, 3}}},
      {{2, {1, 2, 3, 4}}, {2, {1, 2, 3, 4}}},
  };
  for (const auto& images : wrong) EXPECT_THROW(EncodeIco(images), std::invalid_argument);
}

// A pixel of the icon at 256 covers one and a half of the square's pixels a
// side, so each 2 by 2 block of it covers what one pixel at 128 does: the
// same mean, but for the rounding of each.
TEST(IconDrawing, AtASizeTheSquareDoesNotDivideIsTheMeanOfWhatItCovers) {
  const std::vector<std::uint32_t> fine = DrawIcon(256), coarse = DrawIcon(128);
  int worst = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      for (int shift = 0; shift < 32; shift += 8) {
        int sum = 0;
        for (int v = 0; v < 2; ++v)
          for (int u = 0; u < 2; ++u)
            sum += fine[static_cast<std::size_t>(2 * y + v) * 256 + 2 * x + u] >> shift & 0xFF;
        const int c = coarse[static_cast<std::size_t>(y) * 128 + x] >> shift & 0xFF;
        worst = std::max(worst, std::abs(sum / 4 - c));
      }
  EXPECT_LE(worst, 1);
  EXPECT_THROW(DrawIcon(0), std::invalid_argument);
  EXPECT_THROW(DrawIcon(385), std::invalid_argument);
}
}  // namespace
