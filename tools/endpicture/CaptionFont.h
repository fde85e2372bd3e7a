// A small bitmap font for the closing caption: lower-case letters on a grid
// of 5 by 7 cells, drawn as square blocks.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/fastdib/FastDIB.h"

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;

// Rows top to bottom; '#' marks a lit cell, '.' an empty one.
struct TGlyph {
  char Letter;
  std::array<std::string_view, kGlyphRows> Rows;
};

// The glyph of Letter, or nullptr when the font has none.
const TGlyph* FindGlyph(char Letter);

// Cells are Scale by Scale pixels; a letter advances by 6 cells. Lit cells
// take Value; each lit cell first brightens its ring of Scale / 2 pixels by
// Halo (capped at 255), so the letters glow like the lines. Throws
// std::invalid_argument for a letter the font lacks or text that would not
// fit inside Target.
void DrawCaption(TFastDIB& Target, std::string_view Text, int Left, int Top,
                 int Scale, std::uint8_t Value, std::uint8_t Halo);

// Width in pixels of Text drawn at Scale.
constexpr int CaptionWidth(std::string_view Text, int Scale) {
  return Text.empty()
             ? 0
             : (static_cast<int>(Text.size()) * (kGlyphColumns + 1) - 1) * Scale;
}
