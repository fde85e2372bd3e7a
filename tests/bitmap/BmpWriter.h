// Builds the bytes of Windows bitmap files of every header version, depth
// and compression, for the decoder's tests and the fuzzing seeds.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct BmpForm {
  std::uint32_t headerSize = 40;  // 12, 40, 52, 56, 108 or 124
  std::int32_t width = 0;
  std::int32_t height = 0;        // negative: rows stored top-down
  std::uint16_t bpp = 24;
  std::uint32_t compression = 0;  // 0 rows, 1 RLE8, 2 RLE4, 3 masks, 6 masks with alpha
  std::vector<std::uint32_t> palette;     // 0x00RRGGBB entries
  std::optional<std::uint32_t> clrUsed;   // default: the palette's length
  std::array<std::uint32_t, 4> masks{};   // red, green, blue, alpha
  std::vector<std::uint8_t> pixels;       // stored rows, or run-length data
};

// The whole file: file header, header, masks, palette, pixel data.
std::vector<std::uint8_t> WriteBmp(const BmpForm& form);

// Stored rows of a picture given top-down, one value per pixel (a palette
// index, a 16- or 32-bit pixel word, or 0x00RRGGBB at 24 bits), each row
// padded to 32 bits, bottom row first unless topDown.
std::vector<std::uint8_t> PackRows(const std::vector<std::uint32_t>& values, int width,
                                   int height, int bpp, bool topDown);

// Run-length data for a picture of palette indices given top-down: each
// row as runs of one index (RLE8) or of one nibble pair (RLE4), an end of
// row after each, an end of picture at the end.
std::vector<std::uint8_t> EncodeRunLength(const std::vector<std::uint32_t>& indices, int width,
                                          int height, bool rle4);

// Little-endian stores into a built file, for making it bad.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v);
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v);
