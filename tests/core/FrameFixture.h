// A zeroed 640 by 480 frame buffer and a look at its pixels.
#pragma once
#include <set>
#include <utility>

#include "platform/fastdib/FastDIB.h"
#include "raster/FrameBuffers.h"

struct Frame {
  TFastDIB dib;
  Frame() { dib.Resize(kFrameWidth, kFrameHeight, kFrameBits, 0); }

  // (x, y) of every non-zero pixel.
  std::set<std::pair<int, int>> Lit() const {
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x)
        if (dib.ReadPixel(y, x) != 0) lit.insert({x, y});
    return lit;
  }
};
