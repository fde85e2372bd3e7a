#include "raster/Trail.h"

#include <array>
#include <cstring>

#include "raster/FrameBuffers.h"

namespace {
// Three-fold resample of a row: destination column x reads source column
// (3x) mod 640, so the row becomes the columns 0, 3, ..., 639, then 2, 5,
// ..., 638, then 1, 4, ..., 637.
constexpr std::array<std::uint16_t, kFrameWidth> kSourceColumn = [] {
  std::array<std::uint16_t, kFrameWidth> table{};
  for (int x = 0; x < kFrameWidth; ++x)
    table[x] = static_cast<std::uint16_t>((3 * x) % kFrameWidth);
  return table;
}();

// Down the picture the sampling repeats every 160 rows: the three bands are
// the same rows, so each is made once and copied twice.
constexpr int kBandRows = kFrameHeight / 3;
}  // namespace

void BuildTrail() {
  const TFastDIB& screen = *ScreenDIB;
  TFastDIB& trail = *TrailDIB;
  for (int y = 0; y < kBandRows; ++y) {
    const std::uint8_t* src = screen.Rows[(3 * y) % kFrameHeight];
    std::uint8_t* dst = trail.Rows[y];
    for (int x = 0; x < kFrameWidth; ++x)
      dst[x] = static_cast<std::uint8_t>(src[kSourceColumn[x]] >> 1);
  }
  for (int band = 1; band < 3; ++band)
    for (int y = 0; y < kBandRows; ++y)
      std::memcpy(trail.Rows[band * kBandRows + y], trail.Rows[y], kFrameWidth);
}

void CopyRows(const TFastDIB& Source, TFastDIB& Dest, std::int32_t SourceX,
              std::int32_t SourceY, std::int32_t DestX, std::int32_t DestY,
              std::int32_t Width, std::int32_t Height) {
  if (Width <= 0 || Height <= 0) return;
  for (std::int32_t i = 0; i < Height; ++i)
    std::memmove(Dest.Rows[DestY + i] + DestX, Source.Rows[SourceY + i] + SourceX,
                 static_cast<std::size_t>(Width));
}
