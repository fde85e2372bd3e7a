#include "raster/GlowLine.h"

#include <array>
#include <cstdlib>

#include "raster/FrameBuffers.h"

namespace {
// Bresenham's error term after n steps is (L/2 + n*M) mod L for major length
// L and minor length M, and the minor coordinate has moved by
// floor((L/2 + n*M) / L). That quotient is taken by a multiply with
// ceil(2^32 / L): it is exact while N * (ceil(2^32 / L) * L - 2^32) < 2^32,
// and N <= L/2 + L*L with the excess below L keeps that for every L up to
// the table's end, which is longer than any line inside a frame.
constexpr int kReciprocals = 1024;
constexpr auto kReciprocal = [] {
  std::array<std::uint64_t, kReciprocals> table{};
  for (std::uint64_t l = 1; l < kReciprocals; ++l)
    table[l] = ((std::uint64_t{1} << 32) + l - 1) / l;
  return table;
}();

// v + 48, capped at 255.
constexpr auto kBrightened = [] {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[v] = static_cast<std::uint8_t>(v + kGlowStep > kGlowCap ? kGlowCap : v + kGlowStep);
  return table;
}();

// Walks the L + 1 pixels by address, for rows that lie Stride apart in one
// block: no row-table read at each pixel. The quotient above only ever grows by the
// carry out of the low 32 bits of (L/2 + n*M) * ceil(2^32 / L), because
// M * ceil(2^32 / L) < 2^32 for every M < L below 65536; so the low word is
// all the walk keeps, and each step is straight or diagonal by that carry.
// M = L moves diagonally at every step and is folded into the major step.
// The walk ends on Last, the second end, which it reaches after exactly L
// steps because the minor coordinate moves M times in all.
void WalkBlock(std::uint8_t* first, std::uint8_t* const last, std::ptrdiff_t majorBytes,
               const std::ptrdiff_t minorBytes, const std::int32_t major, std::int32_t minor) {
  if (minor == major) {
    majorBytes += minorBytes;
    minor = 0;
  }
  const std::uint64_t reciprocal = kReciprocal[major];
  auto fraction = static_cast<std::uint32_t>(static_cast<std::uint64_t>(major / 2) * reciprocal);
  const auto step = static_cast<std::uint32_t>(static_cast<std::uint64_t>(minor) * reciprocal);
  const std::ptrdiff_t diagonalBytes = majorBytes + minorBytes;
  while (first != last) {
    *first = kBrightened[*first];
    const std::uint32_t before = fraction;
    fraction += step;
    first += fraction < before ? diagonalBytes : majorBytes;
  }
  *last = kBrightened[*last];
}

// Whether rows Y1..Y2 can be walked by address: the row table of a sized
// buffer is the pixel block cut every Stride bytes, checked here at both
// ends of the line.
bool RowsInOneBlock(const TFastDIB& Target, std::int32_t Y1, std::int32_t Y2) {
  const std::ptrdiff_t stride = Target.Stride;
  return Target.Bits != nullptr && Target.Rows[Y1] == Target.Bits + Y1 * stride &&
         Target.Rows[Y2] == Target.Bits + Y2 * stride;
}
}  // namespace

void DrawGlowLine(std::int32_t X1, std::int32_t Y1, std::int32_t X2,
                  std::int32_t Y2, TFastDIB& Target) {
  // The stepping only ever holds small whole numbers, so 32-bit integers
  // pick exactly the pixels the floating-point formulation does.
  const std::int32_t dx = X2 - X1, dy = Y2 - Y1;
  const std::int32_t diagX = SignOf(dx), diagY = SignOf(dy);
  const std::int32_t adx = std::abs(dx), ady = std::abs(dy);
  // Strictly greater: 45-degree lines and single points are y-major.
  const bool xMajor = adx > ady;
  const std::int32_t straightX = xMajor ? diagX : 0;
  const std::int32_t straightY = xMajor ? 0 : diagY;
  const std::int32_t major = xMajor ? adx : ady;
  const std::int32_t minor = xMajor ? ady : adx;

  if (major < kReciprocals && RowsInOneBlock(Target, Y1, Y2)) {
    const std::ptrdiff_t stride = Target.Stride;
    const std::ptrdiff_t stepX = diagX, stepY = diagY * stride;
    WalkBlock(Target.Rows[Y1] + X1, Target.Rows[Y2] + X2, xMajor ? stepX : stepY,
              xMajor ? stepY : stepX, major, minor);
    return;
  }
  // A row table that is not the block cut in order, or a line longer than
  // any inside a frame (on a larger buffer): the stepping as it stands,
  // through the row table.
  std::int32_t error = major / 2;
  std::int32_t x = X1, y = Y1;
  for (std::int32_t n = 0; n <= major; ++n) {
    Target.WritePixel(y, x, kBrightened[Target.ReadPixel(y, x)]);
    error += minor;
    if (error < major) {
      x += straightX;
      y += straightY;
    } else {
      error -= major;
      x += diagX;
      y += diagY;
    }
  }
}

void DrawLineIfInside(std::int32_t X1, std::int32_t Y1, std::int32_t X2,
                      std::int32_t Y2, TFastDIB& Target) {
  auto inside = [](std::int32_t x, std::int32_t y) {
    return x >= 0 && x <= kFrameWidth - 1 && y >= 0 && y <= kFrameHeight - 1;
  };
  if (inside(X1, Y1) && inside(X2, Y2)) DrawGlowLine(X1, Y1, X2, Y2, Target);
}
