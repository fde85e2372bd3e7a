#include "raster/GlowLine.h"

#include <cstdlib>

#include "raster/FrameBuffers.h"

std::int32_t SignOf(double Value) {
  if (Value > 0) return 1;
  if (Value < 0) return -1;
  return 0;
}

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

  std::int32_t error = major / 2;
  std::int32_t x = X1, y = Y1;
  for (std::int32_t n = 0; n <= major; ++n) {
    const int v = Target.ReadPixel(y, x) + kGlowStep;
    Target.WritePixel(y, x, static_cast<std::uint8_t>(v > kGlowCap ? kGlowCap : v));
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
