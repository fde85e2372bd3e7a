// An 8-bit device-independent bitmap: top-down rows of colour-table indices,
// a row table, and the 256-entry colour table that goes with every draw.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/Win32.h"

class TFastDIB {
 public:
  // Empty: no pixel memory, no rows, an all-black colour table.
  TFastDIB();
  TFastDIB(const TFastDIB&) = delete;
  TFastDIB& operator=(const TFastDIB&) = delete;

  // Sizes the bitmap as top-down with every pixel 0 and builds Rows; the
  // colour table is left as it is. Only 8 bits per pixel is supported; the
  // channel-layout code plays no part at that depth. Throws on a bad size or
  // when the memory cannot be had.
  void Resize(std::int32_t NewWidth, std::int32_t NewHeight,
              std::int32_t BitsPerPixel, std::int32_t Layout);

  // Row first, then column; neither checks its bounds.
  std::uint8_t ReadPixel(std::int32_t y, std::int32_t x) const {
    return Rows[y][x];
  }
  void WritePixel(std::int32_t y, std::int32_t x, std::uint8_t value) {
    Rows[y][x] = value;
  }

  // Exchanges the pixel memory and the row tables with Other, a bitmap of
  // the same width, height and depth; each keeps its own colour table and
  // description. Nothing is copied.
  void SwapPixels(TFastDIB& Other);

  // Draws the whole bitmap unscaled with its top-left pixel at (x, y) of dc,
  // through the colour table as it is now.
  int DrawAt(HDC dc, std::int32_t x, std::int32_t y) const;

  std::int32_t Width = 0;   // pixels
  std::int32_t Height = 0;  // pixels
  std::int32_t BitCount = 0;
  std::int32_t Stride = 0;  // bytes from one row to the next
  BITMAPINFO Info{};        // header plus colour table, handed to every draw
  RGBQUAD* const ColorTable = Info.bmiColors;  // 256 entries, edited in place
  std::uint8_t** Rows = nullptr;               // Rows[y]: first byte of row y
  std::uint8_t* Bits = nullptr;                // Height * Stride bytes

 private:
  struct TFree {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t, TFree> memory_;
  std::vector<std::uint8_t*> rowTable_;
};
