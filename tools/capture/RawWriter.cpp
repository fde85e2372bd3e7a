#include "RawWriter.h"

#include <algorithm>

#include "Rgb24.h"

bool TRawWriter::Write(const std::uint32_t* Pixels, int Width, int Height) {
  const std::size_t rowPixels = static_cast<std::size_t>(Width);
  chunk_.resize(rowPixels * kChunkRows * 3);
  for (int y = 0; y < Height; y += kChunkRows) {
    const std::size_t count = rowPixels * static_cast<std::size_t>(std::min(kChunkRows, Height - y));
    PackRgb24(Pixels + rowPixels * static_cast<std::size_t>(y), count, chunk_.data());
    if (!out_.Write(chunk_.data(), count * 3)) return false;
  }
  ++frames_;
  return true;
}
