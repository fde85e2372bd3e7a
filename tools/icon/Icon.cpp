#include "tools/icon/Icon.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/endpicture/EndPicture.h"

namespace {
// The square around the ball, above the caption.
constexpr int kSquare = 384;
constexpr int kSquareLeft = kBallCenterX - kSquare / 2;
constexpr int kSquareTop = kBallCenterY - kSquare / 2;
static_assert(kSquareTop >= 0 && kSquareTop + kSquare <= kCaptionTop);
// The disc behind the ball: the colour of the show's darkest glow.
constexpr std::uint32_t kDiscRed = 0, kDiscGreen = 14, kDiscBlue = 6;
}  // namespace

std::vector<std::uint32_t> DrawIcon(int Size) {
  if (Size <= 0 || kSquare % Size != 0)
    throw std::invalid_argument("icon: the size must divide " + std::to_string(kSquare));
  TFastDIB picture;
  picture.Resize(kEndPictureWidth, kEndPictureHeight, 8, 0);
  ComposeEndPicture(picture);

  const int box = kSquare / Size;
  const double radius = Size / 2.0;
  std::vector<std::uint32_t> icon(static_cast<std::size_t>(Size) * Size);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      // The mean colour of the box, and how much of the box the disc covers
      // (sampled at the box's own pixels) for a smooth edge.
      std::uint32_t r = 0, g = 0, b = 0, inside = 0;
      for (int v = 0; v < box; ++v)
        for (int u = 0; u < box; ++u) {
          const int px = kSquareLeft + x * box + u, py = kSquareTop + y * box + v;
          const RGBQUAD& c = picture.ColorTable[picture.ReadPixel(py, px)];
          r += std::max<std::uint32_t>(c.rgbRed, kDiscRed);
          g += std::max<std::uint32_t>(c.rgbGreen, kDiscGreen);
          b += std::max<std::uint32_t>(c.rgbBlue, kDiscBlue);
          const double dx = (x * box + u + 0.5) / box - radius;
          const double dy = (y * box + v + 0.5) / box - radius;
          inside += std::hypot(dx, dy) <= radius ? 1 : 0;
        }
      const std::uint32_t n = static_cast<std::uint32_t>(box * box);
      const std::uint32_t alpha = (inside * 255 + n / 2) / n;
      icon[static_cast<std::size_t>(y) * Size + x] =
          alpha << 24 | (r / n) << 16 | (g / n) << 8 | (b / n);
    }
  return icon;
}
