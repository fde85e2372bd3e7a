// The program's icon: the closing picture's ball on a dark disc, the same
// picture at every size, drawn with the show's own raster code.
#pragma once
#include <cstdint>
#include <vector>

// Size by Size 0xAARRGGBB words, rows top-down, colour not premultiplied.
// Size must divide the ball's square (384 pixels).
std::vector<std::uint32_t> DrawIcon(int Size);
