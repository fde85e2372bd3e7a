// Every kind of bad bitmap file is refused with a text that names the file
// and the reason, and nothing is read outside the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/bitmap/BmpWriter.h"
#include "platform/vcl/BitmapDecode.h"
#include "tests/TestDirs.h"
#include "show/StageScript.h"

namespace {
// Offsets in a file with an info header.
constexpr std::size_t kOffBits = 10, kHeaderSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26,
                      kBpp = 28, kCompression = 30, kClrUsed = 46, kMasks = 54;

// 5 by 3 at 8 bits, 4 palette entries: pixels at 70, 24 bytes, 94 in all.
std::vector<std::uint8_t> Good8() {
  BmpForm f;
  f.width = 5;
  f.height = 3;
  f.bpp = 8;
  f.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // A row of 5 one-byte pixels is padded to 8 bytes, and 3 rows make 24.
  f.pixels.assign(24, 1);
  return WriteBmp(f);
}

// 5 by 3 at 24 bits: a row is 15 bytes padded to 16, so 48 for the picture. With header 12, the
// core form, width is a 16-bit field at 18 and the depth sits at 24, which is why the core cases
// below patch those bare offsets and not kWidth and kBpp.
std::vector<std::uint8_t> Good24(std::uint32_t header = 40) {
  BmpForm f;
  f.headerSize = header;
  f.width = 5;
  f.height = 3;
  f.bpp = 24;
  f.pixels.assign(48, 0x80);
  return WriteBmp(f);
}

// 5 by 3 at 16 bits with the three channel masks written as given, so a case can pass masks that
// overlap or have gaps. A row is 10 bytes padded to 12, 36 in all.
std::vector<std::uint8_t> Masks16(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  BmpForm f;
  f.width = 5;
  f.height = 3;
  f.bpp = 16;
  f.compression = 3;
  f.masks = {r, g, b, 0};
  f.pixels.assign(36, 0);
  return WriteBmp(f);
}

// 5 by 3 at 8 (or 4) bits with the given run-length data.
std::vector<std::uint8_t> Rle(std::vector<std::uint8_t> data, std::uint16_t bpp = 8) {
  BmpForm f;
  f.width = 5;
  f.height = 3;
  f.bpp = bpp;
  // The run-length code has to match the depth: 1 goes with 8 bits, 2 with 4 bits.
  f.compression = bpp == 8 ? 1 : 2;
  f.palette = {0x000000, 0xFFFFFF};
  f.pixels = std::move(data);
  return WriteBmp(f);
}

// Takes the file by value and returns the edited copy, so each case in the table starts from a
// good file and differs from it by one edit.
template <typename Edit>
std::vector<std::uint8_t> With(std::vector<std::uint8_t> bytes, Edit edit) {
  edit(bytes);
  return bytes;
}
// Captures by value, because the edit runs inside With, after this function's parameters are gone.
auto Set32(std::size_t at, std::uint32_t v) {
  return [=](std::vector<std::uint8_t>& b) { Put32(b, at, v); };
}
// For the two-byte fields. A 32-bit write at kPlanes (26) would also overwrite the depth at 28.
auto Set16(std::size_t at, std::uint16_t v) {
  return [=](std::vector<std::uint8_t>& b) { Put16(b, at, v); };
}
// Shortens the file to its first size bytes: 14 keeps just the file header of Good8, and 93 drops
// the last of its 94 bytes.
auto Cut(std::size_t size) {
  return [=](std::vector<std::uint8_t>& b) { b.resize(size); };
}

// One row of the table; reason is the exact end of the message, after the file name.
struct Bad {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* reason;
};

// Compares the whole message, so a file refused for another reason fails as well. That also pins
// the order of the checks wherever one edit breaks more than one rule.
TEST(BadBitmap, EachFaultIsRefusedWithItsReason) {
  // How some rows reach their fault: a palette of 200 entries needs 800 bytes in a file of 94;
  // offset 60 falls inside the palette, which fills bytes 54 to 69; height 0x80000000 has the
  // magnitude 2147483648, which a signed 32-bit integer cannot hold; cutting at kMasks + 6 ends
  // the file inside the green mask. Among the run-length rows, {6, 1} repeats six pixels in a row
  // of five, {2, 1, 0, 4, ...} adds four literals to two pixels, and {0, 3, 1, 1, 1} lacks the
  // byte that pads an odd literal.
  const Bad cases[] = {
      {"empty", {}, "empty file"},
      {"one byte", {'B'}, "not a bitmap"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a bitmap"},
      {"other signature", With(Good8(), [](auto& b) { b[1] = 'A'; }), "not a bitmap"},
      {"file header only", With(Good8(), Cut(14)), "truncated header"},
      {"info header cut", With(Good8(), Cut(40)), "truncated header"},
      {"header size 0", With(Good8(), Set32(kHeaderSize, 0)), "unsupported header size 0"},
      {"OS/2 2.x header", With(Good8(), Set32(kHeaderSize, 64)), "unsupported header size 64"},
      {"huge header size", With(Good8(), Set32(kHeaderSize, 0xFFFFFFF0)),
       "unsupported header size 4294967280"},
      {"no planes", With(Good8(), Set16(kPlanes, 0)), "bad plane count 0"},
      {"two planes", With(Good8(), Set16(kPlanes, 2)), "bad plane count 2"},
      {"7 bits", With(Good8(), Set16(kBpp, 7)), "unsupported bit depth 7"},
      {"0 bits", With(Good8(), Set16(kBpp, 0)), "unsupported bit depth 0"},
      {"core 16 bits", With(Good24(12), Set16(24, 16)), "unsupported bit depth 16"},
      {"JPEG", With(Good8(), Set32(kCompression, 4)), "unsupported compression 4 at 8 bits per pixel"},
      {"PNG", With(Good24(), Set32(kCompression, 5)), "unsupported compression 5 at 24 bits per pixel"},
      {"RLE4 at 8 bits", With(Good8(), Set32(kCompression, 2)),
       "unsupported compression 2 at 8 bits per pixel"},
      {"masks at 24 bits", With(Good24(), Set32(kCompression, 3)),
       "unsupported compression 3 at 24 bits per pixel"},
      {"zero width", With(Good8(), Set32(kWidth, 0)), "bad picture size 0 by 3"},
      {"negative width", With(Good8(), Set32(kWidth, static_cast<std::uint32_t>(-5))),
       "bad picture size -5 by 3"},
      {"zero height", With(Good8(), Set32(kHeight, 0)), "bad picture size 5 by 0"},
      {"too wide", With(Good8(), Set32(kWidth, 16385)), "picture size 16385 by 3 exceeds 16384 by 16384"},
      {"too tall top-down", With(Good8(), Set32(kHeight, static_cast<std::uint32_t>(-16385))),
       "picture size 5 by 16385 exceeds 16384 by 16384"},
      {"most negative height", With(Good8(), Set32(kHeight, 0x80000000)),
       "picture size 5 by 2147483648 exceeds 16384 by 16384"},
      {"core too wide", With(Good24(12), Set16(18, 0xFFFF)),
       "picture size 65535 by 3 exceeds 16384 by 16384"},
      {"largest picture, short file", With(Good8(), [](auto& b) {
         // Both sides are exactly at the limit, so the size check must pass and the short data
         // must be what is refused.
         Put32(b, kWidth, 16384);
         Put32(b, kHeight, 16384);
       }), "truncated pixel data"},
      {"largest picture at 32 bits, short file", With(Good24(), [](auto& b) {
         // At 32 bits this picture needs 16384 * 16384 * 4 bytes, which is 2^30; the negative
         // height takes the top-down path as well.
         Put32(b, kWidth, 16384);
         Put32(b, kHeight, static_cast<std::uint32_t>(-16384));
         Put16(b, kBpp, 32);
       }), "truncated pixel data"},
      {"pixel data one byte short", With(Good8(), Cut(93)), "truncated pixel data"},
      {"palette of 257", With(Good8(), Set32(kClrUsed, 257)), "bad palette size 257"},
      {"palette of 2^32-1", With(Good8(), Set32(kClrUsed, 0xFFFFFFFF)), "bad palette size 4294967295"},
      {"palette past the end", With(Good8(), Set32(kClrUsed, 200)), "truncated palette"},
      {"core palette past the end", With(Good24(12), Set16(24, 8)), "truncated palette"},
      {"offset inside the palette", With(Good8(), Set32(kOffBits, 60)), "bad pixel data offset 60"},
      {"offset zero", With(Good8(), Set32(kOffBits, 0)), "bad pixel data offset 0"},
      {"offset past the end", With(Good8(), Set32(kOffBits, 95)), "bad pixel data offset 95"},
      {"offset 2^32-1", With(Good8(), Set32(kOffBits, 0xFFFFFFFF)), "bad pixel data offset 4294967295"},
      {"masks cut off", With(Masks16(0xF800, 0x07E0, 0x001F), Cut(kMasks + 6)), "truncated header"},
      {"overlapping masks", Masks16(0xF800, 0x0FE0, 0x001F), "bad colour masks"},
      {"broken mask", Masks16(0xF801, 0x07E0, 0x001E), "bad colour masks"},
      {"mask wider than the pixel", Masks16(0x1F0000, 0x07E0, 0x001F), "bad colour masks"},
      {"top-down run-length", With(Rle({0, 1}), Set32(kHeight, static_cast<std::uint32_t>(-3))),
       "top-down picture with run-length compression"},
      {"repeat past the row", Rle({6, 1, 0, 1}), "run-length data outside the picture"},
      {"RLE4 repeat past the row", Rle({6, 0x11, 0, 1}, 4), "run-length data outside the picture"},
      {"literal past the row", Rle({2, 1, 0, 4, 1, 1, 1, 1, 0, 1}), "run-length data outside the picture"},
      {"move past the row", Rle({0, 2, 6, 0, 0, 1}), "run-length data outside the picture"},
      {"move above the top", Rle({0, 2, 0, 4, 0, 1}), "run-length data outside the picture"},
      {"rows above the top", Rle({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "run-length data outside the picture"},
      {"repeat after the last row", Rle({0, 0, 0, 0, 0, 0, 1, 1, 0, 1}),
       "run-length data outside the picture"},
      {"no end of picture", Rle({2, 1}), "truncated run-length data"},
      {"no data", Rle({}), "truncated run-length data"},
      {"half a pair", Rle({2, 1, 0}), "truncated run-length data"},
      {"literal cut short", Rle({0, 5, 1, 1}), "truncated run-length data"},
      {"literal padding missing", Rle({0, 3, 1, 1, 1}), "truncated run-length data"},
      {"move cut short", Rle({0, 2, 1}), "truncated run-length data"},
  };
  for (const Bad& c : cases) {
    // Adds the row's name to a failure, since all rows share the same assertions.
    SCOPED_TRACE(c.name);
    try {
      DecodeBitmap(c.bytes.data(), c.bytes.size(), kEndPictureFile);
      // Without this a bad file that decodes would pass unnoticed. It records the failure and lets
      // the remaining rows run.
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(),
                std::string("Cannot open file \"") + kEndPictureFile + "\": " + c.reason);
    }
  }
}

// What stands at the file's name is checked before any byte is read, and
// nothing there can make the load wait.
TEST(BadBitmap, OnlyRegularFilesAreRead) {
  // The folder is this process's own and is removed when the process ends, with the pipe and the
  // link made in it.
  const auto dir = FreshTestDir("orb-bitmap", "files");
  std::filesystem::create_directory(dir / "dir.bmp");
  std::ofstream(dir / "empty.bmp").close();

  struct Case {
    std::string path;
    const char* reason;
    // True expects EFOpenError, false expects EInvalidGraphic from the decoder.
    bool openError;  // refused before decoding
  };
  std::vector<Case> cases = {
      {(dir / "missing.bmp").string(), "no such file or directory", true},
      {(dir / "dir.bmp").string(), "is a directory", true},
      {(dir / "empty.bmp").string(), "empty file", false},
  };
#if defined(_WIN32)
  cases.push_back({"NUL", "not a regular file", true});
#else
  // Opening a pipe for reading normally waits until a writer comes, and none does here, so a
  // loader that simply opened it would hang the test.
  const std::string fifo = (dir / "fifo.bmp").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir / "link.bmp").string();
  // The link points at a folder, so the expected reason is that of its target, not of the link
  // itself.
  std::filesystem::create_symlink(dir / "dir.bmp", link);
  cases.insert(cases.end(), {
      {link, "is a directory", true},
      {fifo, "not a regular file", true},
      {"/dev/zero", "not a regular file", true},
      // Its size reads 0 but it holds text: read to its end all the same.
      {"/proc/self/status", "not a bitmap", false},
  });
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      LoadBitmapFile(c.path);
      // A load that succeeds throws nothing, so it has to be reported here.
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Cannot open file \"" + c.path + "\": " + c.reason);
      // The pointer casts give null for another type instead of throwing. Together the two lines
      // demand one type and rule out the other.
      EXPECT_EQ(dynamic_cast<const EFOpenError*>(&e) != nullptr, c.openError);
      EXPECT_EQ(dynamic_cast<const EInvalidGraphic*>(&e) != nullptr, !c.openError);
    }
  }
}

// The file is read as the bytes it holds: no CR LF becomes LF, and a Ctrl+Z
// ends nothing, as in a text-mode read on Windows.
TEST(BadBitmap, AFileIsReadAsItsBytes) {
  const auto dir = FreshTestDir("orb-bitmap", "bytes");
  BmpForm f;
  f.width = 8;
  // Negative height stores the rows top-down, so the file holds the indices in the order they are
  // listed below.
  f.height = -2;
  f.bpp = 8;
  // 32 entries cover the largest index used, 26.
  f.palette.assign(32, 0);
  f.palette[10] = 0x0A0D1A;  // its own bytes LF, CR, Ctrl+Z, then the reserved 0
  // 0x0D0A0D reads CR LF CR in either byte order, so the palette too holds a pair that a text-mode
  // read would change.
  f.palette[13] = 0x0D0A0D;
  f.palette[26] = 0x1A1A0A;
  // At 8 bits each index is one byte of the file: the picture opens with CR LF and Ctrl+Z, and the
  // second row begins with Ctrl+Z. Rows of 8 need no padding.
  const std::vector<std::uint32_t> indices = {13, 10, 26, 10, 13, 13, 10, 26,
                                              26, 13, 10, 10, 13, 26, 26, 10};
  f.pixels = PackRows(indices, 8, 2, 8, true);
  const std::vector<std::uint8_t> bytes = WriteBmp(f);
  const std::string path = (dir / "bytes.bmp").string();
  // Binary mode matters when writing too, or Windows would turn each LF into CR LF. The unnamed
  // stream closes at the end of this statement, so the file is complete before it is loaded.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::unique_ptr<TBitmap> picture = LoadBitmapFile(path);
  // Stops here on a wrong size, because the loop below reads 8 * 2 pixels by index.
  ASSERT_EQ(picture->Width(), 8);
  ASSERT_EQ(picture->Height(), 2);
  for (std::size_t k = 0; k < indices.size(); ++k)
    EXPECT_EQ(picture->Pixels()[k], f.palette[indices[k]]) << "pixel " << k;
}
}  // namespace
