/*
 * Tests the closing picture from drawing to file: composed in memory, encoded, written, read back
 * with the show's own bitmap loader, and compared with the output of the command-line tool and of
 * the build. The suite composes and decodes the picture once and its tests share both results,
 * reading them without changing them. Drawing checks look at decoded colours, while file checks
 * compare whole byte sequences. The remaining tests cover the tool's exit codes and the captions
 * that DrawCaption rejects.
 */
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "tools/endpicture/BitmapWriter.h"
#include "tools/endpicture/CaptionFont.h"
#include "tools/endpicture/EndPicture.h"
#include "tests/endpicture/TempDir.h"
#include "tests/OwnPrograms.h"
#include "platform/vcl/Graphics.h"
#include "show/StageScript.h"

namespace {
// Packs a table entry as 0x00RRGGBB, the layout of the decoded bitmap's pixels, so the two compare
// directly. Red 200, green 10, blue 20 gives 0xC80A14.
std::uint32_t ColourOf(const TFastDIB& dib, int v) {
  const RGBQUAD& e = dib.ColorTable[v];
  return std::uint32_t{e.rgbRed} << 16 | std::uint32_t{e.rgbGreen} << 8 |
         e.rgbBlue;
}

// A file that cannot be opened yields an empty vector, so a missing picture fails the comparison
// instead of throwing.
std::vector<std::uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the tool with the given arguments and returns its exit code.
int RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), ORB_MAKE_ENDPICTURE);
  args = OwnProgram(std::move(args));
#if defined(_WIN32)
  // The C library joins the arguments with spaces: each goes in quotes.
  for (std::string& a : args) a = '"' + a + '"';
#endif
  // The pointers lead into the strings of args, so args must stay unchanged from here until the
  // program has started. Both launch calls need the closing null.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
#if defined(_WIN32)
  return static_cast<int>(_spawnv(_P_WAIT, ORB_MAKE_ENDPICTURE, argv.data()));
#else
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit ends the child at once, without running the test program's
    // exit handlers or flushing its buffered output a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A tool killed by a signal has no exit code; -1 matches none of the expected ones.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// The picture composed in memory, and as the show reads it back from disk.
class EndPictureFile : public testing::Test {
 protected:
  // Runs once for the suite, since composing and decoding are the same for each test. The
  // temporary folder object ends with this function, so the tests work from the decoded pixels,
  // and release() leaves the bitmap for TearDownTestSuite to delete.
  static void SetUpTestSuite() {
    composed = new TFastDIB;
    composed->Resize(kEndPictureWidth, kEndPictureHeight, 8, 0);
    ComposeEndPicture(*composed);
    TTempDir dir;
    WriteFileBytes(dir.File(kEndPictureFile), EncodeBitmap(*composed));
    decoded = LoadBitmapFile(dir.File(kEndPictureFile)).release();
  }
  static void TearDownTestSuite() {
    delete composed;
    delete decoded;
  }
  // Rows are stored top first without gaps. There is no range check, so callers must keep x and y
  // inside the picture.
  static std::uint32_t Shown(int x, int y) {
    return decoded->Pixels()[y * kEndPictureWidth + x];
  }
  static inline TFastDIB* composed = nullptr;
  static inline TBitmap* decoded = nullptr;
};

TEST_F(EndPictureFile, DecodesAtWindowSizeWithEveryPixelThroughItsTable) {
  ASSERT_EQ(decoded->Width(), 640);
  ASSERT_EQ(decoded->Height(), 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(Shown(x, y), ColourOf(*composed, composed->ReadPixel(y, x)))
          << x << "," << y;
}

TEST_F(EndPictureFile, BackgroundCornerIsBlack) {
  EXPECT_EQ(Shown(0, 0), 0u);
}

TEST_F(EndPictureFile, CaptionShowsEachGlyphCellLitOrDark) {
  const std::uint32_t lit = ColourOf(*composed, kCaptionValue);
  const int half = kCaptionScale / 2;
  for (std::size_t k = 0; k < kCaption.size(); ++k) {
    const TGlyph* glyph = FindGlyph(kCaption[k]);
    ASSERT_NE(glyph, nullptr);
    // Glyphs advance by one cell more than their width, which leaves an empty column between
    // letters.
    const int left = CaptionLeft() +
                     static_cast<int>(k) * (kGlyphColumns + 1) * kCaptionScale;
    for (int r = 0; r < kGlyphRows; ++r)
      for (int c = 0; c < kGlyphColumns; ++c) {
        // Samples the middle of the cell, away from its borders with neighbouring cells.
        const int x = left + c * kCaptionScale + half;
        const int y = kCaptionTop + r * kCaptionScale + half;
        if (glyph->Rows[r][c] == '#')
          EXPECT_EQ(Shown(x, y), lit) << kCaption[k] << " " << r << "," << c;
        else
          EXPECT_NE(Shown(x, y), lit) << kCaption[k] << " " << r << "," << c;
      }
  }
}

TEST_F(EndPictureFile, InnerGridPointsOfTheLastFrameGlowBrightest) {
  // Each is the end of eight lines, which lifts it to the cap.
  const std::uint32_t brightest = ColourOf(*composed, 255);
  TPointGrid ball;
  ProjectEndBall(kEndFrames.back(), ball);
  // Points on the rim of the grid are left out, as fewer lines end there.
  for (int r = 1; r < kGridSide - 1; ++r)
    for (int c = 1; c < kGridSide - 1; ++c) {
      const TPoint3D p = ball[GridIndex(r, c)];
      EXPECT_EQ(Shown(p.x, p.y), brightest) << r << "," << c;
    }
}

TEST_F(EndPictureFile, PaletteIsARampFromBlack) {
  EXPECT_EQ(ColourOf(*composed, 0), 0u);
  for (int i = 1; i < kColorTableSize; ++i) {
    const RGBQUAD a = composed->ColorTable[i - 1], b = composed->ColorTable[i];
    ASSERT_LE(a.rgbRed, b.rgbRed) << i;
    ASSERT_LE(a.rgbGreen, b.rgbGreen) << i;
    ASSERT_LE(a.rgbBlue, b.rgbBlue) << i;
    // One channel may stand still between neighbours, but the sum must grow. All 256 entries are
    // therefore different colours, and comparing colours elsewhere is as strict as comparing
    // indices.
    ASSERT_LT(a.rgbRed + a.rgbGreen + a.rgbBlue, b.rgbRed + b.rgbGreen + b.rgbBlue) << i;
  }
}

TEST_F(EndPictureFile, ToolAndBuildWriteExactlyThisPicture) {
  TTempDir dir;
  ASSERT_EQ(RunTool({dir.File(kEndPictureFile)}), 0);
  const std::vector<std::uint8_t> expected = EncodeBitmap(*composed);
  EXPECT_EQ(ReadFile(dir.File(kEndPictureFile)), expected);
  EXPECT_EQ(ReadFile(ORB_BUILT_END_PICTURE), expected);
}

// The very bytes every build writes, on every system: the drawing is
// integer raster work, and the same source must make the same file.
TEST(EndPictureTool, TheBuiltFileIsTheKnownOne) {
  const std::vector<std::uint8_t> built = ReadFile(ORB_BUILT_END_PICTURE);
  std::uint64_t fnv = 0xcbf29ce484222325u;
  for (std::uint8_t b : built) fnv = (fnv ^ b) * 0x100000001b3u;
  // 54 bytes of headers, 256 table entries of 4 bytes and 640 * 480 pixels: 54 + 1024 + 307200 =
  // 308278. Rows of 640 need no padding.
  EXPECT_EQ(built.size(), 308278u);
  EXPECT_EQ(fnv, 0x5221e51a0892190eu) << std::hex << fnv;
}

// Exit code 2 means a wrong number of arguments, 1 a picture that could not be written. The failed
// write must not create the missing folder either.
TEST(EndPictureTool, ReportsMisuseAndFailedWrites) {
  TTempDir dir;
  EXPECT_EQ(RunTool({}), 2);
  EXPECT_EQ(RunTool({"a.bmp", "b.bmp"}), 2);
  EXPECT_EQ(RunTool({dir.File(std::string("no-such-dir/") + kEndPictureFile)}), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(DrawCaption, RefusesWhatItCannotDraw) {
  TFastDIB dib;
  dib.Resize(640, 480, 8, 0);
  struct Case {
    const char* what;
    std::string_view text;
    int left, top;
  };
  for (const Case c : {Case{"letter outside the font", "THE END", 10, 10},
                       Case{"off the left edge", "end", 0, 10},
                       Case{"off the right edge", "the end", 500, 10},
                       Case{"off the bottom edge", "end", 10, 450}}) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(DrawCaption(dib, c.text, c.left, c.top, 5, 255, 64),
                 std::invalid_argument);
  }
  // The four refused calls share one buffer, so a single lit pixel would mean that a call drew
  // something before it threw.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(dib.ReadPixel(y, x), 0);
}
}  // namespace
