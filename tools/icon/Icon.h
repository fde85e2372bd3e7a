// The program's icon: the closing picture's ball on a dark disc, the same
// picture at every size, drawn with the show's own raster code.
#pragma once
#include <cstdint>
#include <vector>

// The size the window's icon is drawn at, pixels a side.
constexpr int kWindowIconSize = 64;

// Size by Size 0xAARRGGBB words, rows top-down, colour not premultiplied.
// Size must divide the ball's square (384 pixels).
std::vector<std::uint32_t> DrawIcon(int Size);
