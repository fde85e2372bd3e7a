// orb-video-quality FRAMES INDEX DECODED SCALE: how well a decoded video
// frame (DECODED, rgb24, SCALE times the size) keeps frame INDEX of FRAMES
// (640x480 rgb24 one after another). Prints "RED_KEPT MEAN_ERROR".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "tests/capture/FrameQuality.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: orb-video-quality FRAMES INDEX DECODED SCALE\n");
    return 2;
  }
  const long index = std::atol(argv[2]);
  const int scale = std::atoi(argv[4]);
  constexpr std::size_t kBytes = 640 * 480 * 3;
  std::vector<char> frame(kBytes), decoded(kBytes * scale * scale);
  std::ifstream frames(argv[1], std::ios::binary);
  frames.seekg(static_cast<std::streamoff>(index * kBytes));
  std::ifstream video(argv[3], std::ios::binary);
  if (!frames.read(frame.data(), static_cast<std::streamsize>(frame.size())) ||
      !video.read(decoded.data(), static_cast<std::streamsize>(decoded.size()))) {
    std::fprintf(stderr, "orb-video-quality: cannot read the frames\n");
    return 1;
  }
  const TFrameQuality q =
      MeasureFrame(reinterpret_cast<const std::uint8_t*>(frame.data()),
                   reinterpret_cast<const std::uint8_t*>(decoded.data()), 640, 480, scale);
  std::printf("%.4f %.3f\n", q.RedKept, q.MeanError);
  return 0;
}
