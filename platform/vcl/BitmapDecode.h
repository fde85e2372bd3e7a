// Decoding the bytes of a Windows bitmap file into a 32-bit bitmap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/Graphics.h"

// Largest side, in pixels, that a bitmap file may declare.
constexpr int kMaxBitmapSide = 16384;

// Decodes a whole bitmap file held in memory. Takes the core (12-byte),
// info (40-byte, and its 52- and 56-byte extensions), V4 and V5 headers;
// 1, 4, 8, 16, 24 and 32 bits per pixel; uncompressed rows, RLE8, RLE4 and
// colour masks (16 and 32 bits); rows bottom-up or top-down.
//
// Every size, count and offset the file declares is checked against the
// file's own length before a byte is read. A palette index beyond the
// file's palette gives black, as if the palette went on with black entries;
// pixels that run-length data skips take palette entry 0. Mask channels of
// any width are scaled to 8 bits by rounding to nearest.
//
// A bad file raises EInvalidGraphic with the text
//   Cannot open file "<FileName>": <reason>
// MaxSide lowers the size limit (fuzzing keeps each run small with it).
std::unique_ptr<TBitmap> DecodeBitmap(const std::uint8_t* Data,
                                      std::size_t Size,
                                      const std::string& FileName,
                                      int MaxSide = kMaxBitmapSide);

// The text of every error raised for a bitmap file.
std::string BitmapErrorText(const std::string& FileName,
                            const std::string& Reason);
