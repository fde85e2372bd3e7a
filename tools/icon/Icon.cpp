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

// How much of the square's pixel S (0 to kSquare - 1) the icon's pixel I of
// Size covers, along one axis, in Size-ths of a square pixel: icon pixel I
// spans [I * kSquare, (I + 1) * kSquare) and square pixel S spans
// [S * Size, (S + 1) * Size) in those units, so every overlap is whole.
std::int64_t Overlap(int I, int S, int Size) {
  const std::int64_t from = std::max<std::int64_t>(std::int64_t{I} * kSquare, std::int64_t{S} * Size);
  const std::int64_t to =
      std::min<std::int64_t>(std::int64_t{I + 1} * kSquare, std::int64_t{S + 1} * Size);
  return std::max<std::int64_t>(to - from, 0);
}
}  // namespace

std::vector<std::uint32_t> DrawIcon(int Size) {
  if (Size <= 0 || Size > kSquare)
    throw std::invalid_argument("icon: the size must be from 1 to " + std::to_string(kSquare));
  TFastDIB picture;
  picture.Resize(kEndPictureWidth, kEndPictureHeight, 8, 0);
  ComposeEndPicture(picture);

  // Square pixels an icon pixel spans; where Size divides the square, a
  // whole box of them, each weighing the same.
  const double box = static_cast<double>(kSquare) / Size;
  const double radius = Size / 2.0;
  const std::int64_t n = std::int64_t{kSquare} * kSquare;  // the weights of one icon pixel
  std::vector<std::uint32_t> icon(static_cast<std::size_t>(Size) * Size);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      // The weighted mean colour of the square pixels under the icon pixel,
      // and how much of it the disc covers (sampled at the centres of those
      // square pixels) for a smooth edge.
      std::int64_t r = 0, g = 0, b = 0, inside = 0;
      const int top = y * kSquare / Size, bottom = ((y + 1) * kSquare - 1) / Size;
      const int left = x * kSquare / Size, right = ((x + 1) * kSquare - 1) / Size;
      for (int v = top; v <= bottom; ++v)
        for (int u = left; u <= right; ++u) {
          const std::int64_t w = Overlap(y, v, Size) * Overlap(x, u, Size);
          const RGBQUAD& c = picture.ColorTable[picture.ReadPixel(kSquareTop + v, kSquareLeft + u)];
          r += w * std::max<std::uint32_t>(c.rgbRed, kDiscRed);
          g += w * std::max<std::uint32_t>(c.rgbGreen, kDiscGreen);
          b += w * std::max<std::uint32_t>(c.rgbBlue, kDiscBlue);
          const double dx = (u + 0.5) / box - radius;
          const double dy = (v + 0.5) / box - radius;
          inside += std::hypot(dx, dy) <= radius ? w : 0;
        }
      const auto alpha = static_cast<std::uint32_t>((inside * 255 + n / 2) / n);
      icon[static_cast<std::size_t>(y) * Size + x] =
          alpha << 24 | static_cast<std::uint32_t>(r / n) << 16 |
          static_cast<std::uint32_t>(g / n) << 8 | static_cast<std::uint32_t>(b / n);
    }
  return icon;
}
