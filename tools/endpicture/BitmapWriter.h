// Windows bitmap files of our own making: an 8-bit picture with its full
// 256-entry colour table, rows stored bottom-up, each padded to 4 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fastdib/FastDIB.h"

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kColorTableBytes = 4 * kColorTableSize;
constexpr std::uint32_t kPixelDataOffset =
    kFileHeaderBytes + kInfoHeaderBytes + kColorTableBytes;

// Bytes from one stored row to the next: a whole number of 32-bit words.
constexpr std::uint32_t BitmapRowBytes(std::int32_t Width) {
  return (static_cast<std::uint32_t>(Width) * 8 + 31) / 32 * 4;
}

// The whole file for Picture (any size TFastDIB holds), every field written
// byte by byte in little-endian order. Padding bytes are 0, whatever lies in
// the buffer's own row padding.
std::vector<std::uint8_t> EncodeBitmap(const TFastDIB& Picture);

// Writes Bytes as the file FileName, published as every output of the tools
// is (OutputFile.h). Throws std::runtime_error naming the file and the
// reason.
void WriteFileBytes(const std::string& FileName,
                    const std::vector<std::uint8_t>& Bytes);
