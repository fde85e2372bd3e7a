#include "raster/Palette.h"

namespace {
// (7v + it/256) truncated, then div 8, is exact in floating point and equals
// (1792v + it) div 2048 over non-negative integers.
inline std::uint8_t Ease(std::uint32_t v, std::uint32_t i, std::uint32_t t) {
  return static_cast<std::uint8_t>((1792 * v + i * t) >> 11);
}
}  // namespace

void InitGreenPalette(TFastDIB& DIB) {
  for (int i = 0; i < kColorTableSize; ++i) {
    DIB.ColorTable[i].rgbRed = 0;
    DIB.ColorTable[i].rgbGreen = static_cast<std::uint8_t>(i);
    DIB.ColorTable[i].rgbBlue = 0;
  }
}

void EaseTint(TFastDIB& DIB, std::uint8_t Red, std::uint8_t Green,
              std::uint8_t Blue) {
  for (std::uint32_t i = 0; i < kColorTableSize; ++i) {
    RGBQUAD& e = DIB.ColorTable[i];
    e.rgbRed = Ease(e.rgbRed, i, Red);
    e.rgbGreen = Ease(e.rgbGreen, i, Green);
    e.rgbBlue = Ease(e.rgbBlue, i, Blue);
  }
}
