/*
 * Lays out bitmap files byte by byte for tests. PackRows or EncodeRunLength turns top-down pixel
 * values into stored bytes, the caller puts those into a BmpForm, and WriteBmp sets headers, masks
 * and palette in front of them. WriteBmp copies the pixel bytes as given without checking them
 * against size, depth or compression, so the caller must keep these in step. Put16 and Put32
 * overwrite fields of a finished file in place.
 */
#include "tests/bitmap/BmpWriter.h"

#include "platform/os/LittleEndian.h"

namespace {
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kSrgb = 0x73524742;  // 'sRGB'

}  // namespace

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v) {
  // Asking at() for the field's last byte makes a store past the end throw before anything is
  // written.
  PutLe16(&bytes.at(at + 1) - 1, v);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  PutLe32(&bytes.at(at + 3) - 3, v);
}

std::vector<std::uint8_t> WriteBmp(const BmpForm& f) {
  const bool core = f.headerSize == kCoreHeaderSize;
  const bool masksAfter = f.headerSize == kInfoHeaderSize && (f.compression == 3 || f.compression == 6);
  const std::uint32_t maskBytes = masksAfter ? (f.compression == 6 ? 16 : 12) : 0;
  const std::uint32_t entry = core ? 3 : 4;
  // Must equal the bytes pushed before the pixels: a 40-byte header with compression 6 and no
  // palette gives 14 + 40 + 16 = 70.
  const std::uint32_t offBits =
      kFileHeaderSize + f.headerSize + maskBytes + entry * static_cast<std::uint32_t>(f.palette.size());

  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  AppendLe32(b, offBits + static_cast<std::uint32_t>(f.pixels.size()));
  AppendLe32(b, 0);
  AppendLe32(b, offBits);

  AppendLe32(b, f.headerSize);
  if (core) {
    AppendLe16(b, static_cast<std::uint32_t>(f.width));
    AppendLe16(b, static_cast<std::uint32_t>(f.height));
    AppendLe16(b, 1);
    AppendLe16(b, f.bpp);
  } else {
    AppendLe32(b, static_cast<std::uint32_t>(f.width));
    AppendLe32(b, static_cast<std::uint32_t>(f.height));
    AppendLe16(b, 1);
    AppendLe16(b, f.bpp);
    AppendLe32(b, f.compression);
    AppendLe32(b, static_cast<std::uint32_t>(f.pixels.size()));
    AppendLe32(b, 2835);  // 72 dots per inch
    AppendLe32(b, 2835);
    // An explicit clrUsed may differ from the palette written; offBits still follows the real
    // palette.
    AppendLe32(b, f.clrUsed.value_or(static_cast<std::uint32_t>(f.palette.size())));
    AppendLe32(b, 0);
    // Later headers carry the masks inside, then the colour space.
    for (std::size_t k = 0; k < 4 && b.size() < kFileHeaderSize + f.headerSize; ++k)
      AppendLe32(b, f.masks[k]);
    // A 52-byte header is already full after three masks (54 + 12 = 14 + 52), so the loop above
    // stops before alpha. From 108 bytes on, four masks are in and this word lands at header
    // offset 56.
    if (f.headerSize >= 108) AppendLe32(b, kSrgb);
    while (b.size() < kFileHeaderSize + f.headerSize) AppendLe32(b, 0);
    if (masksAfter)
      for (std::uint32_t k = 0; k < maskBytes / 4; ++k) AppendLe32(b, f.masks[k]);
  }
  for (std::uint32_t c : f.palette) {
    b.push_back(c & 0xFF);
    b.push_back((c >> 8) & 0xFF);
    b.push_back((c >> 16) & 0xFF);
    if (!core) b.push_back(0);
  }
  b.insert(b.end(), f.pixels.begin(), f.pixels.end());
  return b;
}

std::vector<std::uint8_t> PackRows(const std::vector<std::uint32_t>& values, int width,
                                   int height, int bpp, bool topDown) {
  // Rounds up to whole 32-bit words: 2 pixels at 24 bits give (48 + 31) / 32 * 4 = 8 bytes, two of
  // them padding.
  const std::size_t stride = (static_cast<std::size_t>(bpp) * width + 31) / 32 * 4;
  std::vector<std::uint8_t> out(stride * height, 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + stride * (topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = values.at(static_cast<std::size_t>(y) * width + x);
      if (bpp < 8) {
        const int perByte = 8 / bpp;
        // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        // A value must fit in bpp bits or it spills into its neighbour.
        row[x / perByte] |= static_cast<std::uint8_t>(v << (8 - bpp * (x % perByte + 1)));
      } else {
        for (int k = 0; k < bpp / 8; ++k) row[x * (bpp / 8) + k] = (v >> (8 * k)) & 0xFF;
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> EncodeRunLength(const std::vector<std::uint32_t>& indices, int width,
                                          int height, bool rle4) {
  std::vector<std::uint8_t> out;
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = indices.data() + static_cast<std::size_t>(y) * width;
    int x = 0;
    while (x < width) {
      // An RLE8 run repeats one index; an RLE4 run alternates two.
      const std::uint32_t first = row[x];
      const std::uint32_t second = rle4 && x + 1 < width ? row[x + 1] : first;
      int n = 1;
      while (x + n < width && n < 255 && row[x + n] == (n % 2 == 0 ? first : second)) ++n;
      // The count is in pixels for both forms and stops at 255 to fit its byte. In RLE4 the
      // indices 1 2 1 2 3 become 4, 0x12, then 1, 0x33.
      out.push_back(static_cast<std::uint8_t>(n));
      out.push_back(static_cast<std::uint8_t>(rle4 ? first << 4 | second : first));
      x += n;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}
