/*
 * Encodes pixels as a PNG without compressing them. The rows become one run of raw bytes, which is
 * cut into stored blocks inside a zlib stream, and that stream fills a single IDAT chunk. Two
 * checksums cover different bytes: Adler-32 the raw rows, CRC-32 the type and data of each chunk.
 */
#include "tools/icon/PngWriter.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace {
// The most that the 16-bit length of a stored block can state.
constexpr std::size_t kStoredBlockMax = 65535;

// Entry n is the effect of byte n on the checksum, lowest bit first. For n = 128 seven shifts
// leave 1, and the eighth step gives 0xEDB88320.
std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = CrcTable();
  // Starting from all ones makes leading zero bytes count; from 0 they would leave the checksum
  // unchanged.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Reducing at every step keeps both sums below 65521, so each fits its half of the result. The
// bytes 1, 2 give a = 4 and b = 6, hence 0x00060004.
std::uint32_t Adler32(const std::vector<std::uint8_t>& d) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t x : d) {
    a = (a + x) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void Big32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void Chunk(std::vector<std::uint8_t>& out, std::string_view Type,
           const std::vector<std::uint8_t>& Data) {
  Big32(out, static_cast<std::uint32_t>(Data.size()));
  // Taken after the length is written, because the CRC leaves the length out.
  const std::size_t start = out.size();
  out.insert(out.end(), Type.begin(), Type.end());
  out.insert(out.end(), Data.begin(), Data.end());
  Big32(out, Crc32(out.data() + start, out.size() - start));
}
}  // namespace

std::vector<std::uint8_t> EncodePng(const std::vector<std::uint32_t>& Pixels, int Width,
                                    int Height) {
  if (Width <= 0 || Height <= 0 ||
      Pixels.size() != static_cast<std::size_t>(Width) * Height)
    throw std::invalid_argument("png: the pixels do not match the size");
  // Each row: filter type 0, then red, green, blue, alpha.
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(Height) * (1 + 4 * Width));
  for (int y = 0; y < Height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < Width; ++x) {
      const std::uint32_t p = Pixels[static_cast<std::size_t>(y) * Width + x];
      raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    }
  }
  // zlib stream: header (deflate, 32 KB window, no dictionary), stored
  // blocks, Adler-32 of the raw bytes.
  std::vector<std::uint8_t> z{0x78, 0x01};
  // A 256 by 256 picture has 262400 raw bytes: four full blocks and a last one of 260.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min(kStoredBlockMax, raw.size() - at);
    const bool last = at + n == raw.size();
    // Bit 0 marks the final block and the two bits above it, both 0, mean stored; the rest pads to
    // a whole byte.
    z.push_back(last ? 1 : 0);
    // The length and its complement, low byte first, unlike the numbers Big32 writes: 260 gives 04
    // 01 FB FE.
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    if (last) break;
  }
  Big32(z, Adler32(raw));

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Big32(header, static_cast<std::uint32_t>(Width));
  Big32(header, static_cast<std::uint32_t>(Height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter 0, no interlace
  // Readers expect IHDR first and IEND, which has no data, last.
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}
