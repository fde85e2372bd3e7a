// The program's icon: the closing picture's ball on a dark disc, the same
// picture at every size, drawn with the show's own raster code.
#pragma once
#include <cstdint>
#include <vector>

// Size by Size 0xAARRGGBB words, rows top-down, colour not premultiplied.
// Size is from 1 to 384, the side of the ball's square in the closing
// picture; each icon pixel is the mean of the square's pixels it covers.
std::vector<std::uint32_t> DrawIcon(int Size);
