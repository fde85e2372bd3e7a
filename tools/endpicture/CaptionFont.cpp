/*
 * Draws text as square blocks from a small table of letters. DrawCaption checks the letters and
 * the space they need before it touches the picture, so a refused caption leaves the target as it
 * was. It then walks the lit cells twice: first to mark the halo in a mask, then to paint the
 * letters over the brightened pixels.
 */
#include "tools/endpicture/CaptionFont.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// Captions can use these nine characters only; another letter needs its glyph added here. Each row
// must be kGlyphColumns characters long, since the cell walk indexes that far.
constexpr TGlyph kFont[] = {
    {' ', {".....",
           ".....",
           ".....",
           ".....",
           ".....",
           ".....",
           "....."}},
    {'b', {"#....",
           "#....",
           "#.##.",
           "##..#",
           "#...#",
           "#...#",
           "####."}},
    {'d', {"....#",
           "....#",
           ".##.#",
           "#..##",
           "#...#",
           "#...#",
           ".####"}},
    {'e', {".....",
           ".....",
           ".###.",
           "#...#",
           "#####",
           "#....",
           ".###."}},
    {'h', {"#....",
           "#....",
           "#.##.",
           "##..#",
           "#...#",
           "#...#",
           "#...#"}},
    {'n', {".....",
           ".....",
           "#.##.",
           "##..#",
           "#...#",
           "#...#",
           "#...#"}},
    {'o', {".....",
           ".....",
           ".###.",
           "#...#",
           "#...#",
           "#...#",
           ".###."}},
    {'r', {".....",
           ".....",
           "#.##.",
           "##..#",
           "#....",
           "#....",
           "#...."}},
    {'t', {".#...",
           ".#...",
           "####.",
           ".#...",
           ".#...",
           ".#..#",
           "..##."}},
};

constexpr int kAdvance = kGlyphColumns + 1;  // cells, one empty between letters

// Runs Cell(x, y) for the top-left pixel of every lit cell of Text.
template <class Cell>
void ForEachLitCell(std::string_view Text, int Left, int Top, int Scale,
                    Cell cell) {
  for (std::size_t k = 0; k < Text.size(); ++k) {
    // Used without a null test because DrawCaption has already looked up every letter.
    const TGlyph* glyph = FindGlyph(Text[k]);
    // At Scale 5 letters start 30 pixels apart: with Left 100 the third one (k = 2) starts at 160.
    const int glyphLeft = Left + static_cast<int>(k) * kAdvance * Scale;
    for (int r = 0; r < kGlyphRows; ++r)
      for (int c = 0; c < kGlyphColumns; ++c)
        if (glyph->Rows[r][c] == '#')
          cell(glyphLeft + c * Scale, Top + r * Scale);
  }
}
}  // namespace

const TGlyph* FindGlyph(char Letter) {
  for (const TGlyph& g : kFont)
    if (g.Letter == Letter) return &g;
  return nullptr;
}

void DrawCaption(TFastDIB& Target, std::string_view Text, int Left, int Top,
                 int Scale, std::uint8_t Value, std::uint8_t Halo) {
  for (char letter : Text)
    if (FindGlyph(letter) == nullptr)
      throw std::invalid_argument(std::string("caption font has no '") +
                                  letter + "'");
  // Rounded down: Scale 5 gives a ring of 2. The ring counts on all four sides in the test below,
  // as the fills that follow do no clipping.
  const int ring = Scale / 2;
  if (Scale <= 0 || Left - ring < 0 || Top - ring < 0 ||
      Left + CaptionWidth(Text, Scale) + ring > Target.Width ||
      Top + kGlyphRows * Scale + ring > Target.Height)
    throw std::invalid_argument("caption does not fit the picture");

  // The halo is added once per pixel, however many cells it surrounds.
  std::vector<std::uint8_t> glow(
      static_cast<std::size_t>(Target.Width) * Target.Height, 0);
  // At Scale 5 each cell marks a 9 by 9 block. Blocks of neighbouring cells overlap, and marking a
  // pixel again changes nothing.
  ForEachLitCell(Text, Left, Top, Scale, [&](int x, int y) {
    for (int py = y - ring; py < y + Scale + ring; ++py)
      std::fill_n(glow.begin() + static_cast<std::ptrdiff_t>(py) * Target.Width +
                      (x - ring),
                  Scale + 2 * ring, std::uint8_t{1});
  });
  // The sum is taken as an int and capped before the cast: 230 + 64 is 294 and becomes 255, where
  // a byte would wrap to 38.
  for (int y = 0; y < Target.Height; ++y)
    for (int x = 0; x < Target.Width; ++x)
      if (glow[static_cast<std::size_t>(y) * Target.Width + x] != 0)
        Target.WritePixel(
            y, x,
            static_cast<std::uint8_t>(std::min(Target.ReadPixel(y, x) + Halo, 255)));

  // This pass must follow the halo, whose mask covers the cells themselves; the other way round,
  // Value would be brightened too.
  ForEachLitCell(Text, Left, Top, Scale, [&](int x, int y) {
    for (int py = y; py < y + Scale; ++py)
      for (int px = x; px < x + Scale; ++px) Target.WritePixel(py, px, Value);
  });
}
