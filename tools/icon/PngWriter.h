// PNG files of our own making: 8-bit RGBA, no interlace, the image data in
// stored (uncompressed) deflate blocks, which every reader takes.
#pragma once
#include <cstdint>
#include <vector>

// The whole file for Width by Height 0xAARRGGBB words, rows top-down.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint32_t>& Pixels, int Width,
                                    int Height);
