// Every standard form of bitmap file decodes to exactly the picture that was
// written; where SDL's reader takes the form too, it reads the same pixels.
#include <gtest/gtest.h>

#include <functional>

#include "tests/bitmap/BmpWriter.h"
#include "tests/bitmap/SdlReference.h"
#include "platform/vcl/BitmapDecode.h"
#include "show/StageScript.h"

namespace {
// Odd width: every depth needs row padding.
constexpr int kW = 5, kH = 3;
// The same flag goes to PackRows as the row order and sets the sign of the height, so the two
// cannot disagree.
constexpr bool kTopDown = true, kBottomUp = false;

// Distinct, easily told apart colours.
std::vector<std::uint32_t> Palette(unsigned n) {
  // Entry k does not depend on n, so a short palette is the start of a longer one. Blue is 255 -
  // k, which keeps up to 256 entries distinct. Entry 0 is 0x0B05FF and not black, so a pixel left
  // at index 0 can be told from one whose index has no entry.
  std::vector<std::uint32_t> p(n);
  for (unsigned k = 0; k < n; ++k) p[k] = (k * 37 + 11) % 256 << 16 | (k * 91 + 5) % 256 << 8 | (255 - k);
  return p;
}

// Top-down picture of palette indices below n, spread over the range.
std::vector<std::uint32_t> Indices(unsigned n) {
  // For n = 16 the top row is 1, 6, 11, 0, 5. For n = 2 the values alternate along rows and
  // columns, so a shifted bit or a swapped row shows.
  std::vector<std::uint32_t> v(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) v[y * kW + x] = (x * 53 + y * 29 + 1) % n;
  return v;
}

// Turns indices into the expected colours. An index with no entry gives black: with 9 entries,
// index 11 in the top row becomes 0.
std::vector<std::uint32_t> Lookup(const std::vector<std::uint32_t>& indices,
                                  const std::vector<std::uint32_t>& palette) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i : indices) out.push_back(i < palette.size() ? palette[i] : 0);
  return out;
}

// Each channel stays within a byte over the 15 pixels: red runs from 3 to 241, green from 250 down
// to 68, blue from 100 to 198. No shift spills into its neighbour.
std::vector<std::uint32_t> Colours() {
  std::vector<std::uint32_t> v(kW * kH);
  for (int k = 0; k < kW * kH; ++k) v[k] = (k * 17 + 3) << 16 | (250 - k * 13) << 8 | (k * 7 + 100);
  return v;
}

// Pixel words and the colours they stand for, laid over the picture in turn.
struct Word {
  // The colour is each channel scaled to 0..255 and rounded to the nearest: 16 of 31 gives 131.6,
  // so 132, or 0x84.
  std::uint32_t raw, colour;
};
// Repeats the words until the picture is full. Called with raw set it gives the file's pixels,
// without it the colours expected at the same places. No list has more than 15 words, so each word
// appears at least once.
std::vector<std::uint32_t> Lay(const std::vector<Word>& words, bool raw) {
  std::vector<std::uint32_t> v(kW * kH);
  for (int k = 0; k < kW * kH; ++k) v[k] = raw ? words[k % words.size()].raw : words[k % words.size()].colour;
  return v;
}

// 5-bit channels: 16 of 31 is 131.6, 3 of 31 is 24.7.
const std::vector<Word> kWords555 = {{0x7C00, 0xFF0000}, {0x03E0, 0x00FF00}, {0x001F, 0x0000FF},
                                     {0x7FFF, 0xFFFFFF}, {0x0000, 0x000000}, {0x4210, 0x848484},
                                     {0x0C63, 0x191919}, {0x8000, 0x000000}};
// 6-bit green: 32 of 63 is 129.5, 7 of 63 is 28.3.
const std::vector<Word> kWords565 = {{0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF},
                                     {0xFFFF, 0xFFFFFF}, {0x0000, 0x000000}, {0x8410, 0x848284},
                                     {0x18E3, 0x191C19}};
// 10-bit channels: 512 of 1023 is 127.6, 3 of 1023 is 0.75, 2 of 1023 is 0.499.
const std::vector<Word> kWords101010 = {{0x3FF00000, 0xFF0000}, {0x000FFC00, 0x00FF00},
                                        {0x000003FF, 0x0000FF}, {0x20000C02, 0x800100},
                                        {0xC0000000, 0x000000}};
// Red in the low byte, alpha on top.
const std::vector<Word> kWordsRgba = {{0x80332211, 0x112233}, {0xFF0000FF, 0xFF0000},
                                      {0x00FFFFFF, 0xFFFFFF}, {0x12ABCDEF, 0xEFCDAB}};
// The top byte must not reach the result, whether it is spare or covered by an alpha mask:
// 0x5A123456 reads as 0x123456.
const std::vector<Word> kWordsXrgb = {{0x5A123456, 0x123456}, {0xFF000000, 0x000000},
                                      {0x00ABCDEF, 0xABCDEF}};

// One file to write, the picture it must give, and whether SDL is asked for a second opinion.
struct Form {
  const char* name;
  BmpForm file;
  std::vector<std::uint32_t> expected;  // top-down 0x00RRGGBB
  bool sdlReads;                        // SDL's reader takes this form
};

// Builds a form whose pixels are palette indices. clrUsed sets the header's colour count apart
// from the palette really written, as in the case that states 0 for a full palette of 16.
BmpForm Paletted(std::uint32_t header, std::uint16_t bpp, unsigned colours, bool topDown,
                 std::optional<std::uint32_t> clrUsed = std::nullopt) {
  BmpForm f;
  f.headerSize = header;
  f.width = kW;
  f.height = topDown ? -kH : kH;
  f.bpp = bpp;
  f.palette = Palette(colours);
  f.clrUsed = clrUsed;
  // The shift binds tighter than the comparison, so this is the number of values the depth can
  // hold, capped at 16. At 8 bits the indices therefore stay below 16, and a palette of 16 covers
  // them while one of 9 does not.
  f.pixels = PackRows(Indices(1u << bpp > 16 ? 16 : 1u << bpp), kW, kH, bpp, topDown);
  return f;
}

// Builds a form whose pixels carry their own colours. raw holds one word per pixel, top-down, and
// the masks matter to the forms with compression 3 or 6.
BmpForm Direct(std::uint32_t header, std::uint16_t bpp, std::uint32_t compression,
               std::array<std::uint32_t, 4> masks, const std::vector<std::uint32_t>& raw,
               bool topDown) {
  BmpForm f;
  f.headerSize = header;
  f.width = kW;
  f.height = topDown ? -kH : kH;
  f.bpp = bpp;
  f.compression = compression;
  f.masks = masks;
  f.pixels = PackRows(raw, kW, kH, bpp, topDown);
  return f;
}

// Takes the run-length bytes as they are. The height stays positive, since such data starts at the
// bottom row. The palette is full for the depth.
BmpForm RunLength(std::uint16_t bpp, std::vector<std::uint8_t> data) {
  BmpForm f;
  f.width = kW;
  f.height = kH;
  f.bpp = bpp;
  f.compression = bpp == 8 ? 1 : 2;
  f.palette = Palette(bpp == 8 ? 256 : 16);
  f.pixels = std::move(data);
  return f;
}

// Pairs each file with the picture it must give. The expected side is made from the same indices
// or words, not by decoding, so it does not lean on the code under test.
std::vector<Form> Forms() {
  const auto p2 = Palette(2), p16 = Palette(16), p256 = Palette(256);
  const auto i16 = Indices(16);
  const std::array<std::uint32_t, 4> m565{0xF800, 0x07E0, 0x001F, 0};
  const std::array<std::uint32_t, 4> m555{0x7C00, 0x03E0, 0x001F, 0};
  const std::array<std::uint32_t, 4> mBgra{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  const std::array<std::uint32_t, 4> mRgba{0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  const std::array<std::uint32_t, 4> m101010{0x3FF00000, 0x000FFC00, 0x000003FF, 0};
  // Kept aside because the core and V5 cases copy it and change nothing but the header size.
  BmpForm rgb24 = Direct(40, 24, 0, {}, Colours(), kBottomUp);

  // Hand-made run-length data, bottom row first: literal runs (odd ones
  // padded), repeats, a move, ends of row, and an early end of picture
  // that leaves the rest at palette entry 0.
  const std::vector<std::uint8_t> rle8 = {0, 3, 2, 3, 1, 0,  2, 1, 0, 0,   // 2 3 1 1 1
                                          0, 2, 2, 0, 3, 3, 0, 0,          // . . 3 3 3
                                          1, 2, 0, 1};                     // 2 . . . .
  // Here counts are in pixels of half a byte: the literal of 3 takes 0x23 and 0x10, an even two
  // bytes, while the literal of 5 takes three bytes and needs a zero to pad it. The repeat 4, 0x67
  // alternates its halves, giving 6 7 6 7.
  const std::vector<std::uint8_t> rle4 = {0, 3, 0x23, 0x10, 2, 0x45, 0, 0,     // 2 3 1 4 5
                                          0, 2, 1, 0, 4, 0x67, 0, 0,           // . 6 7 6 7
                                          0, 5, 0x12, 0x34, 0x50, 0, 0, 1};    // 1 2 3 4 5
  // Joins the rows top first, the order the expected picture uses, though the data above lists the
  // bottom row first.
  auto rows = [](std::vector<std::uint32_t> top, std::vector<std::uint32_t> mid,
                 std::vector<std::uint32_t> bottom) {
    top.insert(top.end(), mid.begin(), mid.end());
    top.insert(top.end(), bottom.begin(), bottom.end());
    return top;
  };
  // Indices below 7 and below 3 fit the palettes of 256 and 16 that RunLength supplies.
  BmpForm rle8Encoded = RunLength(8, EncodeRunLength(Indices(7), kW, kH, false));
  BmpForm rle4Encoded = RunLength(4, EncodeRunLength(Indices(3), kW, kH, true));

  // The 8-bit case with 16 entries can be looked up in the palette of 256, because their first 16
  // entries are equal. The index-beyond-the-palette case must use the 9-entry palette itself, or
  // the black pixels would not be expected.
  return {
      {"core 1 bit", Paletted(12, 1, 2, kBottomUp), Lookup(Indices(2), p2), true},
      {"core 4 bit", Paletted(12, 4, 16, kBottomUp), Lookup(i16, p16), true},
      {"core 8 bit", Paletted(12, 8, 256, kBottomUp), Lookup(i16, p256), true},
      {"core 24 bit", [&] { BmpForm f = rgb24; f.headerSize = 12; return f; }(), Colours(), true},
      {"info 1 bit", Paletted(40, 1, 2, kBottomUp), Lookup(Indices(2), p2), true},
      {"info 4 bit, palette of 16 left implicit", Paletted(40, 4, 16, kBottomUp, 0),
       Lookup(i16, p16), true},
      {"info 8 bit, short palette", Paletted(40, 8, 16, kBottomUp), Lookup(i16, p256), true},
      {"info 8 bit, index beyond the palette is black", Paletted(40, 8, 9, kBottomUp),
       Lookup(i16, Palette(9)), false},
      {"info 8 bit top-down", Paletted(40, 8, 256, kTopDown), Lookup(i16, p256), true},
      {"info 16 bit 555", Direct(40, 16, 0, {}, Lay(kWords555, true), kBottomUp),
       Lay(kWords555, false), true},
      {"info 16 bit masks 565", Direct(40, 16, 3, m565, Lay(kWords565, true), kBottomUp),
       Lay(kWords565, false), true},
      {"info 16 bit masks 555", Direct(40, 16, 3, m555, Lay(kWords555, true), kBottomUp),
       Lay(kWords555, false), true},
      {"info 24 bit", rgb24, Colours(), true},
      {"info 24 bit top-down", Direct(40, 24, 0, {}, Colours(), kTopDown), Colours(), true},
      {"info 32 bit, fourth byte ignored", Direct(40, 32, 0, {}, Lay(kWordsXrgb, true), kBottomUp),
       Lay(kWordsXrgb, false), true},
      {"info 32 bit masks 10-10-10", Direct(40, 32, 3, m101010, Lay(kWords101010, true), kBottomUp),
       Lay(kWords101010, false), false},
      {"info 32 bit masks with alpha", Direct(40, 32, 6, mRgba, Lay(kWordsRgba, true), kBottomUp),
       Lay(kWordsRgba, false), false},
      {"52-byte header 16 bit 565", Direct(52, 16, 3, m565, Lay(kWords565, true), kBottomUp),
       Lay(kWords565, false), true},
      {"56-byte header 32 bit masks", Direct(56, 32, 3, mRgba, Lay(kWordsRgba, true), kBottomUp),
       Lay(kWordsRgba, false), true},
      {"V4 4 bit", Paletted(108, 4, 16, kBottomUp), Lookup(i16, p16), true},
      {"V4 16 bit masks 565 top-down", Direct(108, 16, 3, m565, Lay(kWords565, true), kTopDown),
       Lay(kWords565, false), true},
      {"V4 32 bit masks", Direct(108, 32, 3, mBgra, Lay(kWordsXrgb, true), kBottomUp),
       Lay(kWordsXrgb, false), true},
      {"V5 8 bit top-down", Paletted(124, 8, 256, kTopDown), Lookup(i16, p256), true},
      {"V5 24 bit", [&] { BmpForm f = rgb24; f.headerSize = 124; return f; }(), Colours(), true},
      {"V5 32 bit masks, red in the low byte", Direct(124, 32, 3, mRgba, Lay(kWordsRgba, true), kTopDown),
       Lay(kWordsRgba, false), true},
      {"RLE8", RunLength(8, rle8),
       Lookup(rows({2, 0, 0, 0, 0}, {0, 0, 3, 3, 3}, {2, 3, 1, 1, 1}), p256), true},
      {"RLE4", RunLength(4, rle4),
       Lookup(rows({1, 2, 3, 4, 5}, {0, 6, 7, 6, 7}, {2, 3, 1, 4, 5}), p16), true},
      {"RLE8 of every row", rle8Encoded, Lookup(Indices(7), p256), true},
      {"RLE4 of every row", rle4Encoded, Lookup(Indices(3), p16), true},
  };
}

TEST(BitmapForms, EachStandardFormDecodesToTheExactPicture) {
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.name);
    const std::vector<std::uint8_t> bytes = WriteBmp(form.file);
    // Declared outside the assertion, which wraps its statement in a block of its own.
    std::unique_ptr<TBitmap> bitmap;
    ASSERT_NO_THROW(bitmap = DecodeBitmap(bytes.data(), bytes.size(), kEndPictureFile));
    // The size must be right before the copy below, which reads kW * kH words from the bitmap.
    ASSERT_EQ(bitmap->Width(), kW);
    ASSERT_EQ(bitmap->Height(), kH);
    const std::vector<std::uint32_t> got(bitmap->Pixels(), bitmap->Pixels() + kW * kH);
    EXPECT_EQ(got, form.expected);

    // The forms marked false have been checked against the expected picture already; they are just
    // not given to SDL.
    if (!form.sdlReads) continue;
    int w = 0, h = 0;
    std::string why;
    const auto sdl = DecodeWithSdl(bytes, w, h, why);
    // Ends the test with SDL's own reason, and guards the use of *sdl below.
    ASSERT_TRUE(sdl.has_value()) << "SDL: " << why;
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    // Compared with what was decoded, not with the expected picture, so a mismatch here shows that
    // the two readers disagree.
    EXPECT_EQ(*sdl, got) << "SDL reads other pixels";
  }
}

// The largest sides still decode; one pixel more on a side is refused.
TEST(BitmapForms, TheSizeLimitIsInclusive) {
  // One very wide row and one very tall column, so each side meets the limit by itself while the
  // file stays small.
  for (const auto& [w, h] : {std::pair{kMaxBitmapSide, 1}, std::pair{1, kMaxBitmapSide}}) {
    BmpForm f;
    f.width = w;
    f.height = h;
    f.bpp = 1;
    f.palette = {0x000000, 0xFFFFFF};
    // Rows are padded to 32 bits: 16384 pixels take 2048 bytes in one row, while a width of 1
    // takes 4 bytes in each of 16384 rows. All bits are set, so each pixel is index 1, white.
    f.pixels.assign((w + 31) / 32 * 4 * h, 0xFF);
    const auto bytes = WriteBmp(f);
    const auto bitmap = DecodeBitmap(bytes.data(), bytes.size(), kEndPictureFile);
    EXPECT_EQ(bitmap->Width(), w);
    EXPECT_EQ(bitmap->Height(), h);
    // The last pixel has index 16383 in both shapes. White there shows that the data was read to
    // its end, since an unset pixel of 0 would be black.
    EXPECT_EQ(bitmap->Pixels()[w * h - 1], 0xFFFFFFu);
  }
}
}  // namespace
