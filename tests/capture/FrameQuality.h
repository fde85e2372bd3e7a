// How well a decoded video frame keeps the show's frame: the red the lit
// pixels of the red stage keep, and the mean error over the whole frame. A
// frame blown up to N by N blocks is averaged back over each block first.
#pragma once
#include <cmath>
#include <cstdint>

struct TFrameQuality {
  double RedKept = 0;    // mean red of the lit pixels in the video over that in the frame
  double MeanError = 0;  // mean absolute difference per channel, in levels of 255
};

// Lit: a red of at least this in the show's frame.
constexpr int kLitRed = 96;

// Frame: Width x Height rgb24; Decoded: (N Width) x (N Height) rgb24.
inline TFrameQuality MeasureFrame(const std::uint8_t* Frame, const std::uint8_t* Decoded,
                                  int Width, int Height, int N) {
  double litFrame = 0, litVideo = 0, error = 0;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      double mean[3] = {0, 0, 0};
      for (int dy = 0; dy < N; ++dy)
        for (int dx = 0; dx < N; ++dx)
          for (int c = 0; c < 3; ++c)
            mean[c] += Decoded[((static_cast<long>(y) * N + dy) * Width * N + x * N + dx) * 3 + c];
      const std::uint8_t* p = Frame + (static_cast<long>(y) * Width + x) * 3;
      for (int c = 0; c < 3; ++c) error += std::fabs(mean[c] / (N * N) - p[c]);
      if (p[0] >= kLitRed) {
        litFrame += p[0];
        litVideo += mean[0] / (N * N);
      }
    }
  return {litFrame > 0 ? litVideo / litFrame : 0, error / (3.0 * Width * Height)};
}
