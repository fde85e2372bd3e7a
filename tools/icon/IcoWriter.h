// Windows icon files (.ico) of our own making: one image for each size, the
// small ones as 32-bit bitmaps with their alpha and a mask for the readers
// that take no alpha, 256 pixels as a PNG file, as Windows Vista and later
// read it.
#pragma once
#include <cstdint>
#include <vector>

// The largest side an icon file's directory can state.
constexpr int kIcoMaxSize = 256;

struct TIcoImage {
  int Size = 0;                       // pixels a side, 1 to kIcoMaxSize
  std::vector<std::uint32_t> Pixels;  // Size by Size 0xAARRGGBB words, rows top-down
};

// The whole file, the images in the order given. Throws
// std::invalid_argument for no image, a size out of range, one given twice,
// or pixels that do not match their size.
std::vector<std::uint8_t> EncodeIco(const std::vector<TIcoImage>& Images);
