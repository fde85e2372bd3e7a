/*
 * Builds the bytes of an 8-bit Windows bitmap in memory and puts finished byte vectors into files.
 * The encoder works out all sizes before the first byte and then only appends, so no field is
 * patched later and the order of the calls is the layout of the file. The writing half knows
 * nothing of bitmaps, so the icon tool uses it too. Both halves report failure by throwing.
 */
#include "tools/endpicture/BitmapWriter.h"

#include <stdexcept>

#include "tools/output/OutputFile.h"
#include "platform/os/LittleEndian.h"

namespace {
// 72 dots per inch, as pixels per metre.
constexpr std::int32_t kPixelsPerMetre = 2835;

void PutS32(std::vector<std::uint8_t>& out, std::int32_t v) {
  AppendLe32(out, static_cast<std::uint32_t>(v));
}

}  // namespace

std::vector<std::uint8_t> EncodeBitmap(const TFastDIB& Picture) {
  const std::int32_t width = Picture.Width, height = Picture.Height;
  if (width <= 0 || height <= 0 || Picture.Rows == nullptr)
    throw std::invalid_argument("bitmap writer: the picture has no pixels");
  // Width 5 gives (40 + 31) / 32 * 4 = 8 bytes a row, three of them padding.
  const std::uint32_t rowBytes = BitmapRowBytes(width);
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);

  std::vector<std::uint8_t> out;
  out.reserve(kPixelDataOffset + imageBytes);

  out.push_back('B');
  out.push_back('M');
  AppendLe32(out, kPixelDataOffset + imageBytes);  // whole file
  AppendLe16(out, 0);                              // reserved
  AppendLe16(out, 0);
  AppendLe32(out, kPixelDataOffset);

  AppendLe32(out, kInfoHeaderBytes);
  PutS32(out, width);
  PutS32(out, height);  // positive: the last row of the picture comes first
  AppendLe16(out, 1);       // planes
  AppendLe16(out, 8);       // bits per pixel
  AppendLe32(out, BI_RGB);
  AppendLe32(out, imageBytes);
  PutS32(out, kPixelsPerMetre);
  PutS32(out, kPixelsPerMetre);
  AppendLe32(out, kColorTableSize);  // entries used
  AppendLe32(out, 0);                // all of them important

  for (int i = 0; i < kColorTableSize; ++i) {
    const RGBQUAD& e = Picture.ColorTable[i];
    out.push_back(e.rgbBlue);
    out.push_back(e.rgbGreen);
    out.push_back(e.rgbRed);
    out.push_back(0);
  }

  for (std::int32_t y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = Picture.Rows[y];
    out.insert(out.end(), row, row + width);
    // The copy above stops at width, so the filler comes from here; the count is 0 when width is a
    // multiple of 4.
    out.insert(out.end(), rowBytes - static_cast<std::uint32_t>(width), 0);
  }
  return out;
}

void WriteFileBytes(const std::string& FileName,
                    const std::vector<std::uint8_t>& Bytes) {
  std::string error;
  // The exception carries the reason up to the catch in each tool's main.
  if (!WriteWholeOutput(FileName, Bytes.data(), Bytes.size(), error))
    throw std::runtime_error(error);
}
