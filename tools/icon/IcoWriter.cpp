#include "tools/icon/IcoWriter.h"

#include <set>
#include <stdexcept>

#include "platform/os/LittleEndian.h"
#include "tools/icon/PngWriter.h"

namespace {
constexpr std::uint32_t kDirectoryBytes = 6, kEntryBytes = 16, kInfoHeaderBytes = 40;

// A bitmap as an icon holds it: the info header, whose height counts the
// colour rows and the mask's together; the colour rows bottom-up in blue,
// green, red, alpha; then the mask, one bit a pixel (1 where the icon is
// fully transparent), bottom-up too, each row a whole number of 32-bit words.
std::vector<std::uint8_t> IconBitmap(const TIcoImage& Image) {
  const int size = Image.Size;
  const std::uint32_t maskRow = (static_cast<std::uint32_t>(size) + 31) / 32 * 4;
  const std::uint32_t colourBytes = 4u * size * size, maskBytes = maskRow * size;
  std::vector<std::uint8_t> out;
  out.reserve(kInfoHeaderBytes + colourBytes + maskBytes);
  AppendLe32(out, kInfoHeaderBytes);
  AppendLe32(out, static_cast<std::uint32_t>(size));
  AppendLe32(out, static_cast<std::uint32_t>(2 * size));
  AppendLe16(out, 1);   // planes
  AppendLe16(out, 32);  // bits per pixel
  AppendLe32(out, 0);   // BI_RGB
  AppendLe32(out, colourBytes + maskBytes);
  for (int i = 0; i < 4; ++i) AppendLe32(out, 0);  // resolution, colours used and important
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) AppendLe32(out, Image.Pixels[static_cast<std::size_t>(y) * size + x]);
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskRow, 0);
    for (int x = 0; x < size; ++x)
      if ((Image.Pixels[static_cast<std::size_t>(y) * size + x] >> 24) == 0)
        row[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}
}  // namespace

std::vector<std::uint8_t> EncodeIco(const std::vector<TIcoImage>& Images) {
  if (Images.empty() || Images.size() > 0xFFFF)
    throw std::invalid_argument("ico: no image, or too many");
  std::set<int> sizes;
  std::vector<std::vector<std::uint8_t>> data;
  for (const TIcoImage& image : Images) {
    if (image.Size <= 0 || image.Size > kIcoMaxSize)
      throw std::invalid_argument("ico: a side must be from 1 to " + std::to_string(kIcoMaxSize));
    if (!sizes.insert(image.Size).second)
      throw std::invalid_argument("ico: the size " + std::to_string(image.Size) + " is given twice");
    if (image.Pixels.size() != static_cast<std::size_t>(image.Size) * image.Size)
      throw std::invalid_argument("ico: the pixels do not match the size");
    data.push_back(image.Size == kIcoMaxSize ? EncodePng(image.Pixels, image.Size, image.Size)
                                             : IconBitmap(image));
  }
  std::vector<std::uint8_t> out;
  AppendLe16(out, 0);  // reserved
  AppendLe16(out, 1);  // an icon, not a cursor
  AppendLe16(out, static_cast<std::uint16_t>(Images.size()));
  std::uint32_t at = kDirectoryBytes + kEntryBytes * static_cast<std::uint32_t>(Images.size());
  for (std::size_t i = 0; i < Images.size(); ++i) {
    // A side of 256 is written as 0.
    const auto side = static_cast<std::uint8_t>(Images[i].Size % kIcoMaxSize);
    out.insert(out.end(), {side, side, 0, 0});  // width, height, no palette, reserved
    AppendLe16(out, 1);                          // planes
    AppendLe16(out, 32);                         // bits per pixel
    AppendLe32(out, static_cast<std::uint32_t>(data[i].size()));
    AppendLe32(out, at);
    at += static_cast<std::uint32_t>(data[i].size());
  }
  for (const auto& d : data) out.insert(out.end(), d.begin(), d.end());
  return out;
}
