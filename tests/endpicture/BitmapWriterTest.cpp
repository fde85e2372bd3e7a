#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/endpicture/BitmapWriter.h"
#include "tests/endpicture/TempDir.h"
#include "platform/vcl/Graphics.h"
#include "show/StageScript.h"

namespace {
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
         static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}

// Three by two with every pixel distinct, each table entry a distinct colour
// with a reserved byte set, and junk in the buffer's own row padding.
struct TinyPicture {
  TinyPicture() {
    dib.Resize(3, 2, 8, 0);
    const std::uint8_t values[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) dib.WritePixel(y, x, values[y][x]);
      dib.Rows[y][3] = 0xEE;
    }
    for (int i = 0; i < kColorTableSize; ++i)
      dib.ColorTable[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                           static_cast<BYTE>(i * 7), 0x99};
  }
  // The colour of index v as the reader hands it back, 0x00RRGGBB.
  static std::uint32_t Colour(int v) {
    return static_cast<std::uint32_t>((v * 7) & 0xFF) << 16 |
           static_cast<std::uint32_t>(255 - v) << 8 | static_cast<std::uint32_t>(v);
  }
  TFastDIB dib;
};

TEST(EncodeBitmap, TinyPictureHasEveryByteWhereTheFormatPutsIt) {
  TinyPicture p;
  const std::vector<std::uint8_t> b = EncodeBitmap(p.dib);
  ASSERT_EQ(b.size(), 1078u + 2 * 4);

  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), b.size());  // file size
  EXPECT_EQ(U32(b, 6), 0u);        // reserved
  EXPECT_EQ(U32(b, 10), 1078u);    // pixel data offset
  EXPECT_EQ(U32(b, 14), 40u);      // info header size
  EXPECT_EQ(U32(b, 18), 3u);       // width
  EXPECT_EQ(U32(b, 22), 2u);       // height, positive: bottom-up
  EXPECT_EQ(U16(b, 26), 1u);       // planes
  EXPECT_EQ(U16(b, 28), 8u);       // bits per pixel
  EXPECT_EQ(U32(b, 30), 0u);       // uncompressed
  EXPECT_EQ(U32(b, 34), 8u);       // image bytes
  EXPECT_EQ(U32(b, 46), 256u);     // colour entries used

  // Entry 5 in blue, green, red order; the reserved byte is written as 0.
  EXPECT_EQ(b[54 + 4 * 5 + 0], 5);
  EXPECT_EQ(b[54 + 4 * 5 + 1], 250);
  EXPECT_EQ(b[54 + 4 * 5 + 2], 35);
  EXPECT_EQ(b[54 + 4 * 5 + 3], 0);

  // The bottom row first, each row padded with zeros to 4 bytes.
  const std::vector<std::uint8_t> pixels(b.begin() + 1078, b.end());
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST(EncodeBitmap, RowsArePaddedToWholeWords) {
  struct Case {
    int width;
    std::uint32_t rowBytes;
  };
  for (const Case c : {Case{1, 4}, Case{4, 4}, Case{5, 8}, Case{7, 8},
                       Case{9, 12}, Case{640, 640}}) {
    SCOPED_TRACE(c.width);
    TFastDIB dib;
    dib.Resize(c.width, 2, 8, 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < c.width; ++x) dib.WritePixel(y, x, 0xAB);
    const std::vector<std::uint8_t> b = EncodeBitmap(dib);
    ASSERT_EQ(b.size(), 1078u + 2 * c.rowBytes);
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 34), 2 * c.rowBytes);
    for (std::uint32_t k = 0; k < 2 * c.rowBytes; ++k)
      EXPECT_EQ(b[1078 + k], k % c.rowBytes < std::uint32_t(c.width) ? 0xAB : 0)
          << k;
  }
}

TEST(EncodeBitmap, RefusesAPictureWithoutPixels) {
  TFastDIB empty;
  EXPECT_THROW(EncodeBitmap(empty), std::invalid_argument);
}

TEST(WriteFileBytes, TheShowsReaderSeesTheTopRowOnTop) {
  TTempDir dir;
  TinyPicture p;
  const std::string file = dir.File("tiny.bmp");
  WriteFileBytes(file, EncodeBitmap(p.dib));
  const auto bitmap = LoadBitmapFile(file);
  ASSERT_EQ(bitmap->Width(), 3);
  ASSERT_EQ(bitmap->Height(), 2);
  const std::uint32_t expected[6] = {
      TinyPicture::Colour(1), TinyPicture::Colour(2), TinyPicture::Colour(3),
      TinyPicture::Colour(4), TinyPicture::Colour(5), TinyPicture::Colour(6)};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(bitmap->Pixels()[k], expected[k]) << k;
}

TEST(WriteFileBytes, ReplacesAnOldFileWhole) {
  TTempDir dir;
  const std::string file = dir.File("out.bmp");
  WriteFileBytes(file, std::vector<std::uint8_t>(100, 1));
  WriteFileBytes(file, {7, 8, 9});
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> got{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(got, (std::vector<char>{7, 8, 9}));
  // Nothing but the file itself: no temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteFileBytes, AFailedWriteNamesTheFileAndLeavesNothing) {
  TTempDir dir;
  const std::string file = dir.File(std::string("missing-dir/") + kEndPictureFile);
  try {
    WriteFileBytes(file, {1, 2, 3});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}
}  // namespace
